#pragma once
// The raster peer: the same job done the plain way with OpenCV's image
// functions, as someone without this tool would write it.
//
//   read the PLT file's point lines (the six header lines skipped);
//   map each point into the build's plane and cell size: column
//     (longitude - minX) x curvature factor / resolution + bandWidth / 2,
//     row counted up from the bottom the same way, in a dense 8-bit mask of
//     the build's size;
//   cv::polylines through the points, thickness = band width, LINE_8;
//   cv::findContours with RETR_CCOMP (outlines and their holes);
//   cv::approxPolyDP of every contour with a tolerance of one cell;
//   every vertex mapped back and written as a PLT point line, as the build
//   writes its own.
//
// LINE_8 rather than LINE_AA: the mask is binary (findContours counts every
// non-zero pixel), and an anti-aliased edge sets the pixels the band only
// grazes, a rim one pixel wider all round; LINE_8 fills a thick line as a
// polygon by pixel centres, the rule the build's pen follows (a cell is band
// when its centre lies within half the width). The band cell counts of both
// are in docs/performance.md.
//
// The whole job is timed, file in and file out, as the build's Execute() is.
// The peer writes its file plainly (fopen, fwrite, fclose) unless asked to
// publish it as the build does (platform/WholeFile.h: a temporary synced to
// the disk, renamed over the target, the folder synced), which on a small
// track is most of either side's time.
#include <cstdint>
#include <string>

namespace bench {

struct OpenCvResult {
    bool ok = false;
    double seconds = 0;          // the whole job, file in and file out
    std::int64_t width = 0, height = 0;
    std::int64_t vertices = 0;   // lines written
    int holes = 0;
    std::int64_t bandCells = 0;  // non-zero pixels of the mask; counted after the clock stops
};

struct OpenCvJob {
    std::string input, output;
    int resolution = 30;
    int bandWidth = 20;
    bool antiAliased = false; // LINE_AA instead of LINE_8
    bool countBand = false;   // fill bandCells (untimed)
    bool publishWhole = false; // write the output as the build publishes its own
};

OpenCvResult runOpenCvPeer(const OpenCvJob& job);

} // namespace bench
