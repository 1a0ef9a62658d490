#include "app/ResultCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

ResultCanvas::ResultCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 180);
    setCursor(Qt::OpenHandCursor);
}

void ResultCanvas::setScene(PreviewScene scene)
{
    scene_ = std::move(scene);
    fit();
}

void ResultCanvas::fit()
{
    layout_ = fitPreview(scene_, width(), height());
    fitted_ = true;
    update();
}

void ResultCanvas::zoom(double factor, QPointF at)
{
    // From the fitted scale down to a tenth of it, and up to a few cells of
    // the raster across the view.
    const double fittedScale = fitPreview(scene_, width(), height()).scale;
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
    paintPreview(painter, scene_, layout_);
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
