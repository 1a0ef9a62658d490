#pragma once
// The result's picture drawn with GDI+, for the Windows view and its PNG:
// north up, the plane of the raster (the band as wide every way, as the
// tracer saw it), the permitted zone green with its holes, the forbidden
// zones red, the track a thin dark line, a scale bar in metres. The colours
// and the look are those of the Qt picture; the pixels are GDI+'s own.
#include "platform/WholeFile.h"
#include "values/PreviewScene.h"

#include <string>

namespace Gdiplus {
class Graphics;
}

// Where the plane lands in a picture: the plane point at the picture's
// centre and the pixels per plane unit.
struct PictureView {
    double centreX = 0, centreY = 0;
    double scale = 1;
    int width = 0, height = 0;

    double pixelX(double x) const { return width / 2.0 + (x - centreX) * scale; }
    double pixelY(double y) const { return height / 2.0 - (y - centreY) * scale; }
    double planeX(double px) const { return centreX + (px - width / 2.0) / scale; }
    double planeY(double py) const { return centreY - (py - height / 2.0) / scale; }
};

// The whole scene fitted into `width` x `height` pixels, `margin` pixels
// left free on each side and `footer` more below (the scale bar's band).
PictureView fitPicture(const PreviewScene& scene, int width, int height, int margin, int footer);
// `factor` times larger, the plane point under pixel (px, py) staying there.
PictureView zoomPicture(const PictureView& view, double factor, double px, double py);

// White, then the zones and the track, then the scale bar at the bottom left.
void paintPicture(Gdiplus::Graphics& graphics, const PreviewScene& scene, const PictureView& view);

// The picture of the whole scene as a PNG of at most 1600 pixels a side,
// with the track's name and the permitted deviation above it; written whole
// (platform::writeWholeFile). GDI+ must have been started.
bool writePicturePng(const PreviewScene& scene, const std::string& path, platform::WriteFailure& failure);

// Starts GDI+ for the rest of the process, once.
bool startGdiplus();
