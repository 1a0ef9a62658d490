// The preview picture: QImage and QPainter on the offscreen platform.
#include "preview/Preview.h"

#include "platform/WholeFile.h"
#include "values/GroundScale.h"

#include <QBuffer>
#include <QByteArray>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int Margin = 24;
constexpr int TitleBand = 44;  // above the plot
constexpr int FooterBand = 40; // below it, for the scale bar
constexpr int MinWidth = 640;  // room for the title and the scale bar

const QColor Background(255, 255, 255);
const QColor PermittedFill(46, 160, 67, 80);
const QColor PermittedLine(0, 110, 30);
const QColor ForbiddenFill(220, 30, 30, 110);
const QColor ForbiddenLine(180, 0, 0);
const QColor TrackLine(25, 25, 35);
const QColor Ink(20, 20, 20);

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// A QGuiApplication on the offscreen platform for as long as it lives, when
// the process has none: the command line runs without a display, and its
// status lines must not carry Qt's own remarks. The platform is named on the
// application's command line, which wins over QT_QPA_PLATFORM, so a setting
// meant for the window cannot send it looking for a display. Qt sets the C
// locale from the environment; the previous one is put back at once, so
// that numbers printed afterwards keep their decimal point.
class OffscreenGui {
public:
    OffscreenGui()
    {
        if (QGuiApplication::instance())
            return;
        previousHandler_ = qInstallMessageHandler(quietMessages);
        const char* locale = std::setlocale(LC_ALL, nullptr);
        const std::string previousLocale = locale ? locale : "C";
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        std::setlocale(LC_ALL, previousLocale.c_str());
    }
    ~OffscreenGui()
    {
        if (!app_)
            return;
        app_.reset();
        qInstallMessageHandler(previousHandler_);
    }
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

private:
    // QGuiApplication keeps references to these and may reorder them.
    char name_[20] = "kordava-polygon-cli";
    char platformOption_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, platformOption_, platform_, nullptr};
    int argc_ = 3;
    std::unique_ptr<QGuiApplication> app_;
    QtMessageHandler previousHandler_ = nullptr;
};

QPolygonF polygon(const PreviewLayout& layout, const std::vector<PlanePoint>& points)
{
    QPolygonF result;
    result.reserve(static_cast<qsizetype>(points.size()));
    for (const PlanePoint& p : points)
        result << layout.map(p);
    return result;
}

// A wide pen turns a line into one outline to fill, and a line that crosses
// itself thousands of times makes that outline expensive beyond measure;
// short pieces, each sharing its end point with the next, cost a tenth. The
// lines are opaque: where the pieces meet, the round caps cover each other.
void strokeInPieces(QPainter& painter, QPolygonF line, bool ring)
{
    constexpr qsizetype Piece = 64;
    if (ring)
        line << line.front();
    for (qsizetype from = 0; from + 1 < line.size(); from += Piece)
        painter.drawPolyline(line.constData() + from, static_cast<int>(std::min(Piece + 1, line.size() - from)));
}

// The longest round length (1, 2 or 5 times a power of ten metres) that
// fits in `metres`.
double roundLength(double metres)
{
    const double power = std::pow(10.0, std::floor(std::log10(metres)));
    const double leading = metres / power;
    return (leading >= 5 ? 5 : leading >= 2 ? 2 : 1) * power;
}

QString lengthText(double metres)
{
    char text[32];
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%g км", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%g м", metres);
    return QString::fromUtf8(text);
}

QFont textFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void drawScaleBar(QPainter& painter, const PreviewLayout& layout, double metresPerUnit)
{
    const double metresPerPixel = metresPerUnit / layout.scale;
    const double plotWidth = layout.width - 2.0 * Margin;
    const double target = std::clamp(plotWidth / 4, 60.0, 400.0);
    const double metres = roundLength(target * metresPerPixel);
    const double length = metres / metresPerPixel;

    const double x0 = Margin, y = layout.height - FooterBand / 2.0 + 2;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Two halves, dark and light, as on a map.
    painter.setPen(QPen(Ink, 1));
    painter.setBrush(Ink);
    painter.drawRect(QRectF(x0, y - 3, length / 2, 6));
    painter.setBrush(Background);
    painter.drawRect(QRectF(x0 + length / 2, y - 3, length / 2, 6));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(textFont(14, false));
    painter.setPen(Ink);
    painter.drawText(QPointF(x0 + length + 10, y + 5), lengthText(metres));
}

} // namespace

PreviewBounds previewBounds(const PreviewScene& scene)
{
    PreviewBounds b;
    bool any = false;
    const auto take = [&](const std::vector<PlanePoint>& points) {
        for (const PlanePoint& p : points) {
            if (!any) {
                b.minX = b.maxX = p.x;
                b.minY = b.maxY = p.y;
                any = true;
            }
            b.minX = std::min(b.minX, p.x);
            b.maxX = std::max(b.maxX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxY = std::max(b.maxY, p.y);
        }
    };
    take(scene.track);
    take(scene.outer);
    for (const PreviewTrip& trip : scene.trips)
        take(trip.fixes);
    for (const auto& ring : scene.inner)
        take(ring);
    return b;
}

namespace {

// Centres the bounds in the plot area of a picture whose size is set.
void centre(PreviewLayout& layout, const PreviewBounds& b)
{
    const double plotWidth = b.spanX() * layout.scale, plotHeight = b.spanY() * layout.scale;
    layout.minX = (b.minX + b.maxX - b.spanX()) / 2;
    layout.maxY = (b.minY + b.maxY + b.spanY()) / 2;
    layout.left = (layout.width - plotWidth) / 2;
    layout.top = Margin + TitleBand + (layout.height - 2.0 * Margin - TitleBand - FooterBand - plotHeight) / 2;
}

double fittingScale(const PreviewBounds& b, double roomX, double roomY)
{
    return std::min(roomX / b.spanX(), roomY / b.spanY());
}

} // namespace

PreviewLayout layoutPreview(const PreviewScene& scene)
{
    const PreviewBounds b = previewBounds(scene);
    PreviewLayout layout;
    layout.scale = fittingScale(b, PreviewLayout::MaxSide - 2.0 * Margin,
                                PreviewLayout::MaxSide - 2.0 * Margin - TitleBand - FooterBand);
    // The plot fills its room exactly along one axis; rounding must not
    // make that a pixel more.
    const auto pixels = [](double length) { return static_cast<int>(std::ceil(length - 1e-6)); };
    layout.width = std::max(MinWidth, pixels(b.spanX() * layout.scale) + 2 * Margin);
    layout.height = pixels(b.spanY() * layout.scale) + 2 * Margin + TitleBand + FooterBand;
    centre(layout, b);
    // The picture is cut to the plot: it starts right below the title.
    layout.top = Margin + TitleBand;
    return layout;
}

PreviewLayout fitPreview(const PreviewScene& scene, int width, int height)
{
    return fitPreview(previewBounds(scene), width, height);
}

PreviewLayout fitPreview(const PreviewBounds& b, int width, int height)
{
    PreviewLayout layout;
    layout.width = width;
    layout.height = height;
    layout.scale = fittingScale(b, std::max(width - 2.0 * Margin, 1.0),
                                std::max(height - 2.0 * Margin - TitleBand - FooterBand, 1.0));
    centre(layout, b);
    return layout;
}

void paintPreviewZones(QPainter& painter, const PreviewScene& scene, const PreviewLayout& layout, LineStroke stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The permitted zone without its holes, then the holes.
    QPainterPath permitted;
    permitted.setFillRule(Qt::OddEvenFill);
    QPainterPath forbidden;
    if (scene.outer.size() >= 2) {
        permitted.addPolygon(polygon(layout, scene.outer));
        permitted.closeSubpath();
    }
    for (const auto& ring : scene.inner) {
        if (ring.size() < 2)
            continue;
        const QPolygonF p = polygon(layout, ring);
        forbidden.addPolygon(p);
        forbidden.closeSubpath();
        if (!scene.outer.empty()) {
            permitted.addPolygon(p);
            permitted.closeSubpath();
        }
    }
    painter.fillPath(permitted, PermittedFill);
    painter.fillPath(forbidden, ForbiddenFill);
    painter.setBrush(Qt::NoBrush);
    if (scene.outer.size() >= 2) {
        painter.setPen(QPen(PermittedLine, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (stroke == LineStroke::Whole)
            painter.drawPolygon(polygon(layout, scene.outer));
        else
            strokeInPieces(painter, polygon(layout, scene.outer), true);
    }
    painter.setPen(QPen(ForbiddenLine, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (stroke == LineStroke::Whole) {
        painter.drawPath(forbidden);
    } else {
        for (const auto& ring : scene.inner)
            if (ring.size() >= 2)
                strokeInPieces(painter, polygon(layout, ring), true);
    }

    // The track and each trip: a thin line, a single point as a dot.
    const auto line = [&](const QPolygonF& points, const QColor& colour) {
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (points.size() == 1)
            painter.drawPoint(points.front());
        else if (stroke == LineStroke::Whole)
            painter.drawPolyline(points);
        else
            strokeInPieces(painter, points, false);
    };
    QPolygonF track = polygon(layout, scene.track);
    if (scene.closed && track.size() > 1)
        track << track.front();
    line(track, TrackLine);

    for (std::size_t i = 0; i < scene.trips.size(); ++i) {
        const PreviewTrip& trip = scene.trips[i];
        const QColor colour = tripColour(i);
        line(polygon(layout, trip.fixes), colour);
        // Violating fixes: rings of the trip's colour round a dark dot.
        painter.setBrush(TrackLine);
        painter.setPen(QPen(colour, 1.5));
        for (const QPointF& p : polygon(layout, trip.violating))
            painter.drawEllipse(p, 3.0, 3.0);
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();
}

QColor tripColour(std::size_t index)
{
    // Apart from the zones' green and red and the track's near-black.
    static const QColor colours[] = {QColor(30, 100, 220), QColor(230, 140, 0), QColor(150, 40, 190),
                                     QColor(0, 150, 160), QColor(200, 60, 120), QColor(110, 90, 40)};
    return colours[index % std::size(colours)];
}

PreviewTitle previewTitle(const PreviewScene& scene, int width)
{
    OffscreenGui gui; // for the font's metrics
    // The track's name and the window's own deviation readout.
    const QString name = QString::fromUtf8(scene.title.c_str());
    const QString deviation = QString::fromStdString(ground::permittedDeviationText(scene.permittedDeviation));
    const QString title = name.isEmpty() ? deviation : name + QStringLiteral("   ") + deviation;
    const int room = width - 2 * Margin;
    PreviewTitle shown{QFontMetrics(textFont(PreviewTitle::PixelSize, true)).elidedText(title, Qt::ElideMiddle, room),
                       PreviewTitle::PixelSize};
    if (shown.text == title)
        return shown;
    // Too long: the name gives way, and the readout stays whole rather than
    // lose its first words ("Sample rout…более: 33 м"); in a picture too
    // narrow even for the readout, in smaller letters.
    for (int size = PreviewTitle::PixelSize; size >= 12; size -= 2) {
        const QFontMetrics metrics(textFont(size, true));
        const int left = room - metrics.horizontalAdvance(QStringLiteral("   ") + deviation);
        if (!name.isEmpty() && left >= metrics.horizontalAdvance(QStringLiteral("Ааа…")))
            return {metrics.elidedText(name, Qt::ElideRight, left) + QStringLiteral("   ") + deviation, size};
        if (metrics.horizontalAdvance(deviation) <= room)
            return {deviation, size};
    }
    return shown;
}

void paintPreviewFrame(QPainter& painter, const PreviewScene& scene, const PreviewLayout& layout)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const PreviewTitle title = previewTitle(scene, layout.width);
    painter.setFont(textFont(title.pixelSize, true));
    painter.setPen(Ink);
    painter.drawText(QPointF(Margin, Margin + 20), title.text);

    drawScaleBar(painter, layout, scene.metresPerUnit);
    painter.restore();
}

void paintPreviewBackground(QPainter& painter, const PreviewLayout& layout)
{
    painter.fillRect(QRectF(0, 0, layout.width, layout.height), Background);
}

void paintPreview(QPainter& painter, const PreviewScene& scene, const PreviewLayout& layout)
{
    paintPreviewBackground(painter, layout);
    paintPreviewZones(painter, scene, layout, LineStroke::Whole);
    paintPreviewFrame(painter, scene, layout);
}

QImage renderPreview(const PreviewScene& scene)
{
    OffscreenGui gui;
    const PreviewLayout layout = layoutPreview(scene);
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    QPainter painter(&image);
    paintPreview(painter, scene, layout);
    painter.end();
    return image;
}

bool writePreview(const PreviewScene& scene, const std::string& path, platform::WriteFailure& failure)
{
    OffscreenGui gui; // also for the PNG writer
    const QImage image = renderPreview(scene);
    // Encoded in memory first, then published whole: a full disk leaves no
    // torn picture behind.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        failure = {platform::WriteFailure::Cause::Encoding, path, 0, {}};
        return false;
    }
    int error = 0;
    if (!platform::writeWholeFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                                  error)) {
        failure = {platform::WriteFailure::Cause::System, path, error, {}};
        return false;
    }
    return true;
}

bool writePreview(const PreviewScene& scene, const std::string& path, std::string& error)
{
    platform::WriteFailure failure;
    if (writePreview(scene, path, failure))
        return true;
    error = platform::writeFailureWords(failure);
    return false;
}
