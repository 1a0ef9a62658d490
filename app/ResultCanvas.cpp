#include "app/ResultCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

std::vector<PlanePoint> thinned(const std::vector<PlanePoint>& line, double step)
{
    if (line.size() < 3)
        return line;
    std::vector<PlanePoint> kept;
    kept.push_back(line.front());
    const double least = step * step;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const double dx = line[i].x - kept.back().x, dy = line[i].y - kept.back().y;
        if (dx * dx + dy * dy >= least)
            kept.push_back(line[i]);
    }
    kept.push_back(line.back());
    return kept;
}

} // namespace

PreviewScene thinnedScene(const PreviewScene& scene, double step)
{
    PreviewScene shown;
    shown.closed = scene.closed;
    shown.title = scene.title;
    shown.permittedDeviation = scene.permittedDeviation;
    shown.metresPerUnit = scene.metresPerUnit;
    shown.track = thinned(scene.track, step);
    shown.outer = thinned(scene.outer, step);
    shown.inner.reserve(scene.inner.size());
    for (const auto& ring : scene.inner)
        shown.inner.push_back(thinned(ring, step));
    return shown;
}

ResultCanvas::ResultCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 180);
    setCursor(Qt::OpenHandCursor);
}

void ResultCanvas::setScene(PreviewScene scene)
{
    scene_ = std::move(scene);
    shownScale_ = 0;
    fit();
}

void ResultCanvas::fit()
{
    layout_ = fitPreview(scene_, width(), height());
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
    QPainter painter(this);
    paintPreview(painter, shownScene(), layout_);
}

const PreviewScene& ResultCanvas::shownScene()
{
    if (shownScale_ != layout_.scale) {
        shown_ = thinnedScene(scene_, 0.5 / layout_.scale);
        shownScale_ = layout_.scale;
    }
    return shown_;
}

bool ResultCanvas::isEmpty() const
{
    return scene_.track.empty() && scene_.outer.empty() && scene_.inner.empty();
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
    fittedScale_ = fitPreview(scene_, width(), height()).scale;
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
