#pragma once
// A picture of a build's result, drawn with Qt's image classes and no display.
//
// North is up and the plane is the raster's: longitudes are scaled as the
// build scaled them, so the band has the same width in every direction and
// the zones look as the tracer saw them. The picture shows the permitted zone
// filled translucent green with its outline, the forbidden zones filled
// translucent red, the track as a thin dark line, a title with the track's
// name and the permitted deviation, and a scale bar in metres.
#include "platform/WholeFile.h"
#include "values/PreviewScene.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <algorithm>

#include <string>
#include <vector>

class QPainter;

// Where the scene lands in the picture: the plane-to-pixel transform (north
// up, one scale for both axes) and the picture's size, which places the title
// and the scale bar.
struct PreviewLayout {
    static constexpr int MaxSide = 1600;
    int width = 0;
    int height = 0;
    double scale = 1; // pixels per plane unit
    double left = 0;  // pixel column of plane x = minX
    double top = 0;   // pixel row of plane y = maxY
    double minX = 0;
    double maxY = 0;

    QPointF map(PlanePoint p) const { return {left + (p.x - minX) * scale, top + (maxY - p.y) * scale}; }
};

// The rectangle in the plane that holds every point of a scene.
struct PreviewBounds {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // A scene of one point still gets an area around it.
    double spanX() const { return std::max(maxX - minX, 1.0); }
    double spanY() const { return std::max(maxY - minY, 1.0); }
};
PreviewBounds previewBounds(const PreviewScene& scene);

// The layout of the PNG: the whole scene, at most MaxSide pixels on the
// longer side.
PreviewLayout layoutPreview(const PreviewScene& scene);
// The whole scene fitted and centred in a picture of the given size, with
// the same margins and bands as the PNG.
PreviewLayout fitPreview(const PreviewScene& scene, int width, int height);
PreviewLayout fitPreview(const PreviewBounds& bounds, int width, int height);

// Paints the picture onto any painter, the geometry as paths (sharp at any
// scale and pixel ratio), the title and the scale bar over it, on the
// background that fills layout.width x layout.height: the three steps below
// in turn.
void paintPreview(QPainter& painter, const PreviewScene& scene, const PreviewLayout& layout);

void paintPreviewBackground(QPainter& painter, const PreviewLayout& layout);
// How the lines are stroked: each as one (the PNG's bytes), or in short
// pieces, which look the same and draw a line that crosses itself often
// many times faster.
// The colour of the scene's trip `index` (from 0), as the picture and its
// figures show it.
QColor tripColour(std::size_t index);

enum class LineStroke { Whole, Pieces };
// The zones and the track, without background, title or scale bar.
void paintPreviewZones(QPainter& painter, const PreviewScene& scene, const PreviewLayout& layout, LineStroke stroke);
// The title of a picture `width` pixels wide: the track's name and the
// permitted deviation, the name shortened when both do not fit, and in
// smaller letters when the deviation alone does not.
struct PreviewTitle {
    static constexpr int PixelSize = 20;
    QString text;
    int pixelSize = PixelSize;
};
PreviewTitle previewTitle(const PreviewScene& scene, int width);
// The title and the scale bar, over whatever lies below them.
void paintPreviewFrame(QPainter& painter, const PreviewScene& scene, const PreviewLayout& layout);

// Draws the picture. Qt draws text only with a QGuiApplication: when there is
// none, one is made on the offscreen platform for the time of the call.
QImage renderPreview(const PreviewScene& scene);

// Draws the picture and writes it as PNG; false with why when it cannot, as
// data or (for the module's answer) in words.
bool writePreview(const PreviewScene& scene, const std::string& path, platform::WriteFailure& failure);
bool writePreview(const PreviewScene& scene, const std::string& path, std::string& error);
