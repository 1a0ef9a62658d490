#include "app/ResultCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Where a picture drawn through `picture` lies in a widget painted through
// `view`: moved by a pan, scaled by a zoom.
QRectF placed(const PreviewLayout& picture, const PreviewLayout& view)
{
    const double k = view.scale / picture.scale;
    return {view.left + (picture.minX - view.minX) * view.scale - picture.left * k,
            view.top + (view.maxY - picture.maxY) * view.scale - picture.top * k, picture.width * k,
            picture.height * k};
}

bool sameScale(const PreviewLayout& a, const PreviewLayout& b)
{
    return std::abs(a.scale - b.scale) <= 1e-9 * b.scale;
}

} // namespace

ResultCanvas::ResultCanvas(QWidget* parent) : QWidget(parent), scene_(std::make_shared<const PreviewScene>())
{
    setMinimumSize(240, 180);
    setCursor(Qt::OpenHandCursor);
}

ResultCanvas::~ResultCanvas()
{
    // The worker delivers to this canvas: it stops first, then what it
    // delivered and was not taken yet goes.
    worker_.reset();
    windowThread_.reset();
}

void ResultCanvas::setScene(PreviewScene scene)
{
    scene_ = std::make_shared<const PreviewScene>(std::move(scene));
    bounds_ = previewBounds(*scene_);
    points_ = scene_->track.size() + scene_->outer.size();
    for (const auto& ring : scene_->inner)
        points_ += ring.size();
    ++sceneId_;
    picture_ = {};
    requested_ = {};
    fit();
}

void ResultCanvas::fit()
{
    layout_ = fitPreview(bounds_, width(), height());
    fittedScale_ = layout_.scale;
    fitted_ = true;
    update();
}

void ResultCanvas::zoom(double factor, QPointF at)
{
    // From the fitted scale down to a tenth of it, and up to a few cells of
    // the raster across the view.
    const double fittedScale = fittedScale_;
    const double scale = std::clamp(layout_.scale * factor, fittedScale / 10, std::max(fittedScale, 50.0));
    // The plane point under the cursor stays there.
    const double x = layout_.minX + (at.x() - layout_.left) / layout_.scale;
    const double y = layout_.maxY - (at.y() - layout_.top) / layout_.scale;
    layout_.scale = scale;
    layout_.left = at.x();
    layout_.top = at.y();
    layout_.minX = x;
    layout_.maxY = y;
    fitted_ = false;
    update();
}

void ResultCanvas::pan(QPointF by)
{
    layout_.left += by.x();
    layout_.top += by.y();
    fitted_ = false;
    update();
}

void ResultCanvas::paintEvent(QPaintEvent*)
{
    // A build that wrote nothing has no picture: no title, no scale bar of
    // an empty plane.
    if (isEmpty())
        return;
    preparePicture();
    QPainter painter(this);
    paintPreviewBackground(painter, layout_);
    if (!picture_.image.isNull() && picture_.frame.scene == sceneId_) {
        // Scaled only until the worker brings the picture of this zoom.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !sameScale(picture_.frame.layout, layout_));
        painter.drawImage(placed(picture_.frame.layout, layout_), picture_.image);
    } else {
        // A big scene's first picture is still being drawn.
        painter.setPen(QColor(120, 120, 120));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Рисунок готовится…"));
    }
    paintPreviewFrame(painter, *scene_, layout_);
}

PictureFrame ResultCanvas::wantedFrame() const
{
    // The widget and half its size around it, so that a pan has some way to
    // go before it needs a new picture; of that, where the scene is.
    const QRectF around = QRectF(rect()).adjusted(-width() / 2.0, -height() / 2.0, width() / 2.0, height() / 2.0);
    const QRectF scene = QRectF(layout_.map({bounds_.minX, bounds_.maxY}), layout_.map({bounds_.maxX, bounds_.minY}))
                             .adjusted(-StrokeReach, -StrokeReach, StrokeReach, StrokeReach);
    const QRect area = (around & scene).toAlignedRect();
    PictureFrame frame;
    frame.layout = layout_;
    frame.layout.left -= area.x();
    frame.layout.top -= area.y();
    frame.layout.width = area.width();
    frame.layout.height = area.height();
    frame.pixelRatio = devicePixelRatioF();
    frame.scene = sceneId_;
    return frame;
}

bool ResultCanvas::covers(const PictureFrame& frame) const
{
    if (frame.scene != sceneId_ || frame.pixelRatio != devicePixelRatioF() || !sameScale(frame.layout, layout_))
        return false;
    const QRectF scene = QRectF(layout_.map({bounds_.minX, bounds_.maxY}), layout_.map({bounds_.maxX, bounds_.minY}))
                             .adjusted(-StrokeReach, -StrokeReach, StrokeReach, StrokeReach);
    const QRectF needed = QRectF(rect()) & scene;
    // Half a pixel either way is the rounding of the picture's area.
    return needed.isEmpty() || placed(frame.layout, layout_).adjusted(-0.5, -0.5, 0.5, 0.5).contains(needed);
}

bool ResultCanvas::pictureIsCurrent() const
{
    return isEmpty() || (!picture_.image.isNull() && covers(picture_.frame));
}

void ResultCanvas::preparePicture()
{
    if (pictureIsCurrent())
        return;
    const PictureFrame wanted = wantedFrame();
    if (points_ <= DrawnAtOnce) {
        picture_ = drawCanvasPicture(*scene_, wanted);
        return;
    }
    if (covers(requested_))
        return; // on its way
    requested_ = wanted;
    if (!worker_) {
        // Pictures come back through our own queue rather than Qt's, so
        // that the thread sanitizer sees the hand-over.
        windowThread_ = std::make_unique<QtMainThread>(this);
        worker_ = std::make_unique<PictureWorker>([this](CanvasPicture picture) {
            windowThread_->post([this, picture = std::move(picture)] { takePicture(picture); });
        });
    }
    worker_->request(scene_, wanted);
}

void ResultCanvas::takePicture(CanvasPicture picture)
{
    // A picture of a scene shown before is of no use.
    if (picture.frame.scene != sceneId_)
        return;
    picture_ = std::move(picture);
    update();
}

bool ResultCanvas::isEmpty() const
{
    return scene_->track.empty() && scene_->outer.empty() && scene_->inner.empty();
}

void ResultCanvas::resizeEvent(QResizeEvent*)
{
    if (fitted_) {
        fit();
        return;
    }
    // Zoomed or panned: the picture stays where it is; the title and the
    // scale bar go with the new size.
    layout_.width = width();
    layout_.height = height();
    fittedScale_ = fitPreview(bounds_, width(), height()).scale;
}

void ResultCanvas::wheelEvent(QWheelEvent* event)
{
    // One notch of a wheel (120 eighths of a degree) zooms by a quarter.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoom(std::pow(1.25, notches), event->position());
    event->accept();
}

void ResultCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ResultCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    pan(event->position() - dragFrom_);
    dragFrom_ = event->position();
}

void ResultCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}
