#pragma once
// The result view's picture: the command line's preview, painted as paths
// straight onto the widget, so it is sharp at any zoom and pixel ratio. The
// wheel zooms around the cursor, dragging pans, fit() shows the whole.
#include "preview/Preview.h"

#include <QPointF>
#include <QWidget>

// The scene without the points of each line and ring that lie closer than
// `step` (plane units) to the point kept before them; first and last points
// stay. At half a pixel's step the picture differs by less than half a pixel.
PreviewScene thinnedScene(const PreviewScene& scene, double step);

class ResultCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ResultCanvas(QWidget* parent = nullptr);

    void setScene(PreviewScene scene);
    const PreviewScene& scene() const { return scene_; }
    // Nothing to draw: the canvas stays blank.
    bool isEmpty() const;
    void fit();
    // Multiplies the scale by `factor`, keeping the plane point under `at`
    // (widget pixels) where it is.
    void zoom(double factor, QPointF at);
    void pan(QPointF by);
    // The transform the picture is painted through.
    const PreviewLayout& layout() const { return layout_; }
    // What a paint draws: the scene thinned to the pixel size of the current
    // zoom, made once per zoom level (a pan keeps it), so that a track of
    // millions of points zooms and pans as smoothly as a short one.
    const PreviewScene& shownScene();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PreviewScene scene_;
    PreviewLayout layout_;
    double fittedScale_ = 1; // of the widget's size, which bounds the zoom
    PreviewScene shown_;
    double shownScale_ = 0; // the scale shown_ was thinned for; 0: none yet
    bool fitted_ = true; // follows the widget's size until zoomed or panned
    bool dragging_ = false;
    QPointF dragFrom_;
};
