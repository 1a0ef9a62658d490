#pragma once
// The result view's picture of zones and track, drawn once per zoom level:
// the scene simplified to the pixel of that zoom and painted into an image,
// by a worker thread when the scene is big. The window's thread only copies
// that image (a pan moves it; a zoom shows the last one scaled until the
// next is ready), so a track of millions of points never stalls a paint.
#include "preview/Preview.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Pixels around a scene's points that its lines still cover: the widest pen
// is two pixels, with round caps.
constexpr double StrokeReach = 4;

// A rectangle of the plane.
struct PlaneBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The scene as a picture `pixel` plane units to the pixel shows it within
// `box`: a point of a line or ring is left out when it lies within half a
// pixel of the point kept before it, or when it, the point kept before it
// and the point after it all lie outside the box beyond one and the same
// edge (neither the lines nor the zones' filled area inside the box change
// then). First and last points stay. Every point left out inside the box
// lies within half a pixel of the drawn line.
PreviewScene simplifiedScene(const PreviewScene& scene, double pixel, const PlaneBox& box);

// Where a picture lies: the plane-to-pixel transform of its image (logical
// pixels, `layout.width` x `layout.height`), its pixel ratio, and which scene
// it shows.
struct PictureFrame {
    PreviewLayout layout;
    double pixelRatio = 1;
    std::uint64_t scene = 0;
};

struct CanvasPicture {
    QImage image; // white where nothing is drawn; null: no picture
    PictureFrame frame;
};

// The zones and the track of `scene` in the frame's area, on white.
CanvasPicture drawCanvasPicture(const PreviewScene& scene, const PictureFrame& frame);

// Draws pictures on a thread of its own, one at a time; a request made while
// one is drawn replaces any that waits, and the picture being drawn is
// dropped before its paint when a newer one is wanted. Each picture is handed
// to `deliver` on the worker's thread.
class PictureWorker {
public:
    using Delivery = std::function<void(CanvasPicture)>;
    explicit PictureWorker(Delivery deliver);
    // Waits for the picture being drawn, if any; what waits is dropped.
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void request(std::shared_ptr<const PreviewScene> scene, const PictureFrame& frame);

private:
    struct Request {
        std::shared_ptr<const PreviewScene> scene;
        PictureFrame frame;
    };
    void run();
    bool superseded();

    Delivery deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> next_;
    bool stop_ = false;
    std::thread thread_; // started by the first request
};
