/*
 * Draws a build's scene with GDI+ and encodes it as PNG bytes in memory. A PictureView carries the
 * mapping from plane to pixels: fitPicture derives it from the scene's bounds, zoomPicture changes
 * it about one pixel, and the painting functions only read it. The window and the PNG both go
 * through paintZones and paintScaleBar, so they show the same drawing. The only thing kept between
 * calls is whether GDI+ started, and that start has to come before drawing or encoding.
 */
#include "app/win32/ResultPicture.h"

#include "platform/WindowsText.h"
#include "values/GroundScale.h"

// GDI+'s headers want min and max, and the COM types, before them.
#include <algorithm>
using std::max;
using std::min;
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace Gdiplus;

// The components are alpha, red, green, blue. The fills are translucent (80 and 110 of 255), so
// what lies under them shows through; the lines are opaque.
const Color Background(255, 255, 255, 255);
const Color PermittedFill(80, 46, 160, 67);
const Color PermittedLine(255, 0, 110, 30);
const Color ForbiddenFill(110, 220, 30, 30);
const Color ForbiddenLine(255, 180, 0, 0);
const Color TrackLine(255, 25, 25, 35);
const Color Ink(255, 20, 20, 20);

constexpr int Margin = 24;
constexpr int TitleBand = 44;
constexpr int FooterBand = 40;
constexpr int MaxSide = 1600;
constexpr int MinWidth = 640;

// A running box around points. `any` tells an empty box from one whose limits really are 0.
struct Bounds {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    void take(const std::vector<PlanePoint>& points)
    {
        for (const PlanePoint& p : points) {
            // The first point sets all four limits. Growing from the initial zeros instead would
            // stretch a scene lying at x 500 to 600 into 0 to 600.
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            }
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    // A scene of one point still gets an area around it.
    double spanX() const { return std::max(maxX - minX, 1.0); }
    // Never below 1, so the divisions by a span in fitPicture and writePicturePng stay finite,
    // even for an empty scene whose limits are all 0.
    double spanY() const { return std::max(maxY - minY, 1.0); }
};

Bounds sceneBounds(const PreviewScene& scene)
{
    Bounds b;
    b.take(scene.track);
    b.take(scene.outer);
    for (const auto& ring : scene.inner)
        b.take(ring);
    return b;
}

std::vector<PointF> pixels(const PictureView& view, const std::vector<PlanePoint>& points)
{
    std::vector<PointF> result;
    result.reserve(points.size());
    for (const PlanePoint& p : points)
        result.emplace_back(static_cast<REAL>(view.pixelX(p.x)), static_cast<REAL>(view.pixelY(p.y)));
    return result;
}

// The longest round length (1, 2 or 5 times a power of ten metres) that
// fits in `metres`.
double roundLength(double metres)
{
    // `metres` must be above 0 for the logarithm. For 730 the power is 100 and the leading part
    // 7.3, giving 500; for 0.3 they are 0.1 and 3, giving 0.2.
    const double power = std::pow(10.0, std::floor(std::log10(metres)));
    const double leading = metres / power;
    return (leading >= 5 ? 5 : leading >= 2 ? 2 : 1) * power;
}

// %g drops trailing zeros: 2000 is written with 2 kilometres, 500 with 500 metres.
std::wstring lengthText(double metres)
{
    char text[32];
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%g км", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%g м", metres);
    return platform::windows::widen(text);
}

// `left` is the bar's left edge and `baseline` its middle line: the bar reaches 3 pixels above and
// below it.
void paintScaleBar(Graphics& g, const PreviewScene& scene, const PictureView& view, int left, int baseline)
{
    // Without a positive scale there is no length to show, and roundLength could not take its
    // logarithm.
    if (scene.metresPerUnit <= 0 || view.scale <= 0)
        return;
    const double metresPerPixel = scene.metresPerUnit / view.scale;
    // The bar aims at a quarter of the width between the margins, then shrinks to a round length.
    // At width 1600 the target is 388 pixels; with 0.5 metres per pixel that is 194 metres,
    // rounded down to 100, so the bar is 200 pixels long.
    const double target = std::clamp((view.width - 2.0 * Margin) / 4, 60.0, 400.0);
    const double metres = roundLength(target * metresPerPixel);
    const auto length = static_cast<REAL>(metres / metresPerPixel);
    const auto x0 = static_cast<REAL>(left), y = static_cast<REAL>(baseline);
    // Two halves, dark and light, as on a map.
    g.SetSmoothingMode(SmoothingModeNone);
    SolidBrush ink(Ink), paper(Background);
    Pen edge(Ink, 1);
    g.FillRectangle(&ink, x0, y - 3, length / 2, 6.0f);
    g.FillRectangle(&paper, x0 + length / 2, y - 3, length / 2, 6.0f);
    g.DrawRectangle(&edge, x0, y - 3, length / 2, 6.0f);
    g.DrawRectangle(&edge, x0 + length / 2, y - 3, length / 2, 6.0f);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    const std::wstring text = lengthText(metres);
    Font font(L"Tahoma", 14, FontStyleRegular, UnitPixel);
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, PointF(x0 + length + 10, y - 9), &ink);
}

// The order matters: fills first, then the outlines over them, the track last so that nothing
// covers it.
void paintZones(Graphics& g, const PreviewScene& scene, const PictureView& view)
{
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // The permitted zone without its holes (alternate filling), then the holes.
    GraphicsPath permitted(FillModeAlternate), forbidden(FillModeAlternate);
    if (scene.outer.size() >= 2) {
        const std::vector<PointF> p = pixels(view, scene.outer);
        permitted.AddPolygon(p.data(), static_cast<INT>(p.size()));
    }
    for (const auto& ring : scene.inner) {
        if (ring.size() < 2)
            continue;
        const std::vector<PointF> p = pixels(view, ring);
        forbidden.AddPolygon(p.data(), static_cast<INT>(p.size()));
        // Inside the outer ring a hole is a second outline, which alternate filling leaves empty,
        // so no green lies under the red. With no outer ring the hole would itself be filled
        // green.
        if (!scene.outer.empty())
            permitted.AddPolygon(p.data(), static_cast<INT>(p.size()));
    }
    SolidBrush permittedFill(PermittedFill), forbiddenFill(ForbiddenFill);
    g.FillPath(&permittedFill, &permitted);
    g.FillPath(&forbiddenFill, &forbidden);
    const auto round = [](Pen& pen) {
        pen.SetLineJoin(LineJoinRound);
        pen.SetStartCap(LineCapRound);
        pen.SetEndCap(LineCapRound);
    };
    if (scene.outer.size() >= 2) {
        Pen line(PermittedLine, 2);
        round(line);
        const std::vector<PointF> p = pixels(view, scene.outer);
        g.DrawPolygon(&line, p.data(), static_cast<INT>(p.size()));
    }
    Pen holeLine(ForbiddenLine, 1.5f);
    round(holeLine);
    g.DrawPath(&holeLine, &forbidden);

    // The track: a thin line, a single point as a dot.
    std::vector<PointF> track = pixels(view, scene.track);
    // DrawLines does not close a line, so a closed track gets its first point again at the end: 3
    // points become 4. A single point is not doubled and still reaches the dot below.
    if (scene.closed && track.size() > 1)
        track.push_back(track.front());
    Pen trackLine(TrackLine, 1.5f);
    round(trackLine);
    if (track.size() == 1) {
        SolidBrush dot(TrackLine);
        g.FillEllipse(&dot, track[0].X - 1.5f, track[0].Y - 1.5f, 3.0f, 3.0f);
    } else if (track.size() > 1) {
        g.DrawLines(&trackLine, track.data(), static_cast<INT>(track.size()));
    }
}

// Looks the encoder up by MIME type. `clsid` is written only when the result is true.
bool encoderFor(const wchar_t* mime, CLSID& clsid)
{
    UINT count = 0, size = 0;
    if (GetImageEncodersSize(&count, &size) != Ok || size == 0)
        return false;
    // `size` is in bytes and covers more than the `count` entries: the strings they point to lie
    // in the same buffer, which must therefore outlive the search.
    std::vector<unsigned char> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GetImageEncoders(count, size, encoders) != Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(encoders[i].MimeType) == mime) {
            clsid = encoders[i].Clsid;
            return true;
        }
    return false;
}

// The PNG's bytes, encoded in memory: only a whole file goes to the disk.
bool encodePng(Bitmap& bitmap, std::string& bytes)
{
    CLSID png;
    if (!encoderFor(L"image/png", png))
        return false;
    IStream* stream = nullptr;
    // TRUE hands the memory block to the stream, which frees it on its last Release; the bytes
    // have to be copied out before that.
    if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK)
        return false;
    bool done = false;
    if (bitmap.Save(stream, &png, nullptr) == Ok) {
        STATSTG stat{};
        HGLOBAL memory = nullptr;
        // The block may be larger than the PNG, so the length comes from the stream's own size.
        if (stream->Stat(&stat, STATFLAG_NONAME) == S_OK && GetHGlobalFromStream(stream, &memory) == S_OK) {
            if (const void* data = GlobalLock(memory)) {
                bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
                GlobalUnlock(memory);
                done = true;
            }
        }
    }
    stream->Release();
    return done;
}

} // namespace

bool startGdiplus()
{
    // Runs on the first call only; later calls repeat its outcome, so a failed start is not tried
    // again.
    static const bool started = [] {
        GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return GdiplusStartup(&token, &input, nullptr) == Ok;
    }();
    return started;
}

PictureView fitPicture(const PreviewScene& scene, int width, int height, int margin, int footer)
{
    PictureView view;
    view.width = width;
    view.height = height;
    const Bounds b = sceneBounds(scene);
    const double roomX = std::max(width - 2.0 * margin, 1.0);
    const double roomY = std::max(height - 2.0 * margin - footer, 1.0);
    // The smaller ratio lets both directions fit. Spans of 200 by 100 in 640 by 480 pixels, with
    // margin 24 and footer 40, give 592 / 200 = 2.96 and 392 / 100 = 3.92, so 2.96 is taken.
    view.scale = std::min(roomX / b.spanX(), roomY / b.spanY());
    // Centred in the room above the footer.
    view.centreX = (b.minX + b.maxX) / 2;
    // Lowering the centre raises the drawing: with footer 40 and scale 2 the centre drops 10 units
    // and the scene moves up 20 pixels.
    view.centreY = (b.minY + b.maxY) / 2 - footer / 2.0 / view.scale;
    return view;
}

PictureView zoomPicture(const PictureView& view, double factor, double px, double py)
{
    PictureView zoomed = view;
    const double x = view.planeX(px), y = view.planeY(py);
    // The centre is computed from the clamped scale, so the point holds still at the limits too.
    // At width 800, scale 2 and centre 100, pixel 600 is x = 200; doubled, the centre becomes 200
    // - 200 / 4 = 150, and 200 is at pixel 600 again.
    zoomed.scale = std::clamp(view.scale * factor, 1e-9, 1e6);
    // The point under the cursor stays under it.
    zoomed.centreX = x - (px - view.width / 2.0) / zoomed.scale;
    zoomed.centreY = y + (py - view.height / 2.0) / zoomed.scale;
    return zoomed;
}

void paintPicture(Graphics& graphics, const PreviewScene& scene, const PictureView& view)
{
    graphics.Clear(Background);
    paintZones(graphics, scene, view);
    paintScaleBar(graphics, scene, view, Margin, view.height - FooterBand / 2 + 2);
}

bool writePicturePng(const PreviewScene& scene, const std::string& path, platform::WriteFailure& failure)
{
    // At most MaxSide pixels on the longer side, as the command line's picture.
    const Bounds b = sceneBounds(scene);
    const double plotMax = MaxSide - 2.0 * Margin;
    const double scale = std::min(plotMax / b.spanX(), plotMax / b.spanY());
    // Spans of 776 by 388 give scale 2, width 1552 + 48 = 1600 and height 776 + 48 + 44 + 40 =
    // 908. A tall, narrow scene is widened to MinWidth, and fitPicture centres it there.
    const int width = std::max(MinWidth, static_cast<int>(std::ceil(b.spanX() * scale)) + 2 * Margin);
    const int height = static_cast<int>(std::ceil(b.spanY() * scale)) + 2 * Margin + TitleBand + FooterBand;

    Bitmap bitmap(width, height, PixelFormat24bppRGB);
    Graphics g(&bitmap);
    PictureView view = fitPicture(scene, width, height - TitleBand, Margin, FooterBand);
    view.height = height - TitleBand;
    g.Clear(Background);
    // The view knows nothing of the title band: its pixels start below it, and this shift puts
    // them there. It is undone before the title, which is placed in the bitmap's own pixels.
    g.TranslateTransform(0, static_cast<REAL>(TitleBand));
    paintZones(g, scene, view);
    paintScaleBar(g, scene, view, Margin, view.height - FooterBand / 2 + 2);
    g.ResetTransform();
    // The track's name and the window's own deviation readout.
    std::string title = ground::permittedDeviationText(scene.permittedDeviation);
    if (!scene.title.empty())
        title = scene.title + "   " + title;
    const std::wstring text = platform::windows::widen(title);
    Font font(L"Tahoma", 20, FontStyleBold, UnitPixel);
    SolidBrush ink(Ink);
    RectF room(static_cast<REAL>(Margin), static_cast<REAL>(Margin - 4), static_cast<REAL>(width - 2 * Margin), 28);
    StringFormat format;
    // A title too long for the band is shortened in its middle rather than at its end, where the
    // deviation stands.
    format.SetTrimming(StringTrimmingEllipsisPath);
    format.SetFormatFlags(StringFormatFlagsNoWrap);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, room, &format, &ink);

    std::string bytes;
    // Encoded before the path is touched, so a failure here leaves a file already there as it was.
    // `failure` is filled only when false is returned; the system's error code goes with a failed
    // write alone.
    if (!encodePng(bitmap, bytes)) {
        failure = {platform::WriteFailure::Cause::Encoding, path, 0, {}};
        return false;
    }
    int error = 0;
    if (!platform::writeWholeFile(path, bytes, error)) {
        failure = {platform::WriteFailure::Cause::System, path, error, {}};
        return false;
    }
    return true;
}
