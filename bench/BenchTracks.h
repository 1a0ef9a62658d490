#pragma once
// The tracks a benchmark run builds, and the build job driven on the calling
// thread.
//
// A case is one generated track (mixed kind, the generator's default place),
// or the example track, at one resolution, every other parameter at the window's
// defaults. Each
// case's PLT file is written once into a private temporary folder; the
// points are also read once through the build's own reader, so that the
// references see exactly the micro-degree points the build draws.
#include "builder/BuildParameters.h"
#include "builder/Potok.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The window's defaults, apart from the resolution that a case sets.
inline constexpr int DefaultResolution = BuildParameters{}.resolution;
inline constexpr int DefaultBandWidth = BuildParameters{}.bandWidth;

struct Case {
    int points = 0;
    double spanDegrees = 0;
    int resolution = DefaultResolution;

    // No points: the example track (examples/sample.plt) in place of a
    // generated one.
    bool isSample() const { return points == 0; }
    std::string file() const; // the PLT file given, or "" for a generated track

    // "pts:10000/span:0.1/res:30", or "sample.plt/res:30"
    std::string name() const;
};

struct PreparedTrack {
    Case options;
    std::string pltPath;
    std::vector<TrackPoint> points; // as readTrack reads them
    std::int32_t firstIndex = 0;    // as computeBounds finds it
    TrackBounds bounds;
    std::int32_t meanLatitude = 0;
    double longitudeFactor = 1;     // the curvature factor the rasterizer uses
    // The raster the build asks for, whether or not it can be held.
    std::int64_t rasterWidth = 0;
    std::int64_t rasterHeight = 0;
    std::int64_t cells() const { return rasterWidth * rasterHeight; }
    bool withinCellLimit() const;
};

// Generates, writes and reads the track of a case; cached, so every
// benchmark of a case shares one file. Not thread-safe (benchmarks run one
// at a time).
const PreparedTrack& prepare(const Case& c);

// A folder for the run's files, removed at exit.
const std::string& scratchFolder();

// A build job whose synchronized calls run in place and whose Execute() can
// be called directly, so that a build runs on the benchmark's own thread
// exactly as it runs on a worker.
class InlineBuild : public Potok {
public:
    InlineBuild();
    using Potok::Execute;

private:
    static platform::InlineMainThread mainThread_;
    static QuietStatus status_;
};

// A job with the window's defaults and the case's resolution, reading the
// case's file and writing into the scratch folder.
std::unique_ptr<InlineBuild> makeJob(const PreparedTrack& track);

} // namespace bench
