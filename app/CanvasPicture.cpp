#include "app/CanvasPicture.h"

#include <QPainter>

#include <cmath>
#include <new>
#include <utility>

namespace {

// Which edges of the box a point lies beyond, one bit each.
int beyond(const PlanePoint& p, const PlaneBox& box)
{
    return (p.x < box.minX ? 1 : 0) | (p.x > box.maxX ? 2 : 0) | (p.y < box.minY ? 4 : 0) | (p.y > box.maxY ? 8 : 0);
}

std::vector<PlanePoint> simplified(const std::vector<PlanePoint>& line, double pixel, const PlaneBox& box)
{
    if (line.size() < 3)
        return line;
    std::vector<PlanePoint> kept;
    kept.push_back(line.front());
    const double least = pixel * pixel / 4;
    int keptBeyond = beyond(line.front(), box);
    int here = beyond(line[1], box);
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const int next = beyond(line[i + 1], box);
        const double dx = line[i].x - kept.back().x, dy = line[i].y - kept.back().y;
        // Beyond one edge with both neighbours, the point only bends lines
        // outside the picture: the half-plane past that edge holds the old
        // path, the straight one and the area between them.
        if (dx * dx + dy * dy >= least && (keptBeyond & here & next) == 0) {
            kept.push_back(line[i]);
            keptBeyond = here;
        }
        here = next;
    }
    kept.push_back(line.back());
    return kept;
}

PlaneBox boxOf(const PreviewLayout& layout)
{
    PlaneBox box;
    box.minX = layout.minX + (-StrokeReach - layout.left) / layout.scale;
    box.maxX = layout.minX + (layout.width + StrokeReach - layout.left) / layout.scale;
    box.maxY = layout.maxY + (StrokeReach + layout.top) / layout.scale;
    box.minY = layout.maxY - (layout.height + StrokeReach - layout.top) / layout.scale;
    return box;
}

// Half a pixel of the device: the picture differs from the whole scene's by
// less than that.
double devicePixel(const PictureFrame& frame)
{
    return 1 / (frame.layout.scale * frame.pixelRatio);
}

CanvasPicture paintPicture(const PreviewScene& shown, const PictureFrame& frame)
{
    const PreviewLayout& layout = frame.layout;
    CanvasPicture picture;
    picture.frame = frame;
    picture.image = QImage(static_cast<int>(std::ceil(layout.width * frame.pixelRatio)),
                           static_cast<int>(std::ceil(layout.height * frame.pixelRatio)), QImage::Format_RGB32);
    if (picture.image.isNull())
        return picture;
    picture.image.setDevicePixelRatio(frame.pixelRatio);
    QPainter painter(&picture.image);
    paintPreviewBackground(painter, layout);
    paintPreviewZones(painter, shown, layout, LineStroke::Pieces);
    return picture;
}

} // namespace

PreviewScene simplifiedScene(const PreviewScene& scene, double pixel, const PlaneBox& box)
{
    PreviewScene shown;
    shown.closed = scene.closed;
    shown.title = scene.title;
    shown.permittedDeviation = scene.permittedDeviation;
    shown.metresPerUnit = scene.metresPerUnit;
    shown.track = simplified(scene.track, pixel, box);
    shown.outer = simplified(scene.outer, pixel, box);
    shown.inner.reserve(scene.inner.size());
    for (const auto& ring : scene.inner)
        shown.inner.push_back(simplified(ring, pixel, box));
    // A violating fix is a mark of its own; none is left out.
    for (const PreviewTrip& trip : scene.trips)
        shown.trips.push_back({simplified(trip.fixes, pixel, box), trip.violating});
    return shown;
}

CanvasPicture drawCanvasPicture(const PreviewScene& scene, const PictureFrame& frame)
{
    return paintPicture(simplifiedScene(scene, devicePixel(frame), boxOf(frame.layout)), frame);
}

PictureWorker::PictureWorker(Delivery deliver) : deliver_(std::move(deliver)) {}

PictureWorker::~PictureWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        next_.reset();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PictureWorker::request(std::shared_ptr<const PreviewScene> scene, const PictureFrame& frame)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        next_ = Request{std::move(scene), frame};
        if (!thread_.joinable())
            thread_ = std::thread(&PictureWorker::run, this);
    }
    wake_.notify_one();
}

bool PictureWorker::superseded()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return stop_ || next_.has_value();
}

void PictureWorker::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || next_.has_value(); });
            if (stop_)
                return;
            request = std::move(*next_);
            next_.reset();
        }
        try {
            const PreviewScene shown =
                simplifiedScene(*request.scene, devicePixel(request.frame), boxOf(request.frame.layout));
            request.scene.reset();
            // The user zoomed again meanwhile: the paint, the longer step,
            // goes to the newer picture.
            if (superseded())
                continue;
            CanvasPicture picture = paintPicture(shown, request.frame);
            if (!picture.image.isNull())
                deliver_(std::move(picture));
        } catch (const std::bad_alloc&) {
            // No memory for this picture: the view keeps the last one.
        }
    }
}
