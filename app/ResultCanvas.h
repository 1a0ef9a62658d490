#pragma once
// The result view's picture: the command line's preview, drawn for the
// widget's zoom and pixel ratio, so it is sharp at any of them. The wheel
// zooms around the cursor, dragging pans, fit() shows the whole.
//
// The zones and the track are drawn once per zoom level into a picture a
// little larger than the widget (CanvasPicture.h); a paint copies it, and
// the title and the scale bar go over it. A big scene's picture is drawn by
// a worker: until it is ready, the last one is shown moved and scaled.
#include "app/CanvasPicture.h"
#include "app/QtMainThread.h"
#include "preview/Preview.h"

#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <memory>

class ResultCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ResultCanvas(QWidget* parent = nullptr);
    ~ResultCanvas() override;

    // Scenes of up to this many points are drawn at once on the window's
    // thread: about ten milliseconds, and the picture is never a step behind.
    static constexpr std::size_t DrawnAtOnce = 10000;

    void setScene(PreviewScene scene);
    const PreviewScene& scene() const { return *scene_; }
    // Nothing to draw: the canvas stays blank.
    bool isEmpty() const;
    void fit();
    // Multiplies the scale by `factor`, keeping the plane point under `at`
    // (widget pixels) where it is.
    void zoom(double factor, QPointF at);
    void pan(QPointF by);
    // The transform the picture is painted through.
    const PreviewLayout& layout() const { return layout_; }
    // The picture a paint copies, and whether it shows the current zoom
    // over the whole widget; when it does not, the next one is on its way.
    const CanvasPicture& picture() const { return picture_; }
    bool pictureIsCurrent() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What the widget shows of the scene, in the picture's terms.
    PictureFrame wantedFrame() const;
    bool covers(const PictureFrame& frame) const;
    // Draws the picture, or asks the worker for it, when the one there is
    // does not cover the widget at the current zoom.
    void preparePicture();
    void takePicture(CanvasPicture picture);

    // Shared with the worker, which draws from it while the window goes on.
    std::shared_ptr<const PreviewScene> scene_;
    PreviewBounds bounds_;
    std::size_t points_ = 0;
    std::uint64_t sceneId_ = 0;
    PreviewLayout layout_;
    double fittedScale_ = 1; // of the widget's size, which bounds the zoom
    CanvasPicture picture_;
    PictureFrame requested_; // the last frame asked of the worker
    std::unique_ptr<QtMainThread> windowThread_;
    std::unique_ptr<PictureWorker> worker_;
    bool fitted_ = true; // follows the widget's size until zoomed or panned
    bool dragging_ = false;
    QPointF dragFrom_;
};
