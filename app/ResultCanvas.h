#pragma once
// The result view's picture: the command line's preview, painted as paths
// straight onto the widget, so it is sharp at any zoom and pixel ratio. The
// wheel zooms around the cursor, dragging pans, fit() shows the whole.
#include "preview/Preview.h"

#include <QPointF>
#include <QWidget>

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
    bool fitted_ = true; // follows the widget's size until zoomed or panned
    bool dragging_ = false;
    QPointF dragFrom_;
};
