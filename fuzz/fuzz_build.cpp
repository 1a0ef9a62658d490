// A whole build, from a small track decoded from the bytes: one point,
// repeats, huge spans, extreme and non-finite coordinates, tracks that fold
// back on themselves, with every parameter the window offers.
//
// Input layout:
//   byte 0   resolution: 10 + 4 * b, at most 1000 micro-degrees per cell;
//            from 248 on (all 1000) the raster may grow to MaxWideCells
//   byte 1   band width: 4 + 2 * (b % 20) cells
//   byte 2   flags: 1 curvature, 2 inner, 4 outer, 8 close, 16 filter outer,
//            32 filter inner, 64 verbose, 128 keep the resolution even for a
//            raster above the bound (see below)
//   byte 3   filter strengths: 1 + low nibble % 10 outer, 1 + high % 10 inner
//   then points, each an opcode byte and its operands:
//     op % 4 == 0  absolute: longitude and latitude as raw doubles (16 bytes)
//     op % 4 == 1  step: dx, dy as signed bytes times 4^(op >> 2 & 7)
//                  micro-degrees
//     op % 4 == 2  the point before, again
//     op % 4 == 3  back to the point with index (next byte) mod count
//   Points become the received track's 20-byte records, as the window holds
//   a handed-over block.
//
// The raster is kept small per input: a resolution that would give more
// than MaxFuzzCells cells (MaxWideCells for the share of inputs byte 0 marks)
// is coarsened until it does not. The wide share reaches rasters of a few
// hundred thousand columns, where a cost per column shows. A raster above
// Raster::MaxCells is left as it is when bit 128 is set, so that the build
// ends on its "raster too large" line; between the two bounds the resolution
// is always coarsened, since such a raster is held in memory.
//
// Whatever the raster, a build (other than a verbose one, which reports
// every step) makes at most MaxStatusCalls status calls: each is a round
// trip to the front end's thread, and one per raster column once made a
// two-point track run for a minute.
#include "builder/Build.h"
#include "builder/BuildParameters.h"
#include "builder/Raster.h"
#include "builder/RasterFrame.h"
#include "builder/TrackRead.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t MaxFuzzCells = std::int64_t(1) << 16;
constexpr std::int64_t MaxWideCells = std::int64_t(1) << 22;
constexpr std::uint8_t FirstWideByte = 248;
constexpr long MaxStatusCalls = 300;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool has(std::size_t n) const { return size - at >= n; }
    std::uint8_t byte() { return has(1) ? data[at++] : 0; }
    double real()
    {
        double v = 0;
        if (has(8)) {
            std::memcpy(&v, data + at, 8);
            at += 8;
        }
        return v;
    }
};

void appendRecord(std::vector<unsigned char>& bytes, double longitude, double latitude)
{
    unsigned char record[platform::HandOverRecordSize];
    platform::writeHandOverRecord(record, {longitude, latitude});
    bytes.insert(bytes.end(), record, record + sizeof record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return -1;
    Reader in{data, size};
    const std::uint8_t resolutionByte = in.byte();
    const std::int32_t resolution = std::min(1000, 10 + 4 * resolutionByte);
    const std::int64_t maxCells = resolutionByte >= FirstWideByte ? MaxWideCells : MaxFuzzCells;
    const std::int32_t bandWidth = 4 + 2 * (in.byte() % 20);
    const std::uint8_t flags = in.byte();
    const std::uint8_t strengths = in.byte();

    // The track, in micro-degrees as the reader will truncate them back.
    auto block = std::make_shared<ReceivedBlock>();
    std::vector<std::pair<double, double>> track; // longitude, latitude in degrees
    double lon = 37.6, lat = 55.75;
    while (in.has(1) && track.size() < 500) {
        const std::uint8_t op = in.byte();
        switch (op % 4) {
        case 0:
            lon = in.real();
            lat = in.real();
            break;
        case 1: {
            const double unit = std::ldexp(1.0, 2 * ((op >> 2) & 7)) * 1e-6;
            lon += static_cast<std::int8_t>(in.byte()) * unit;
            lat += static_cast<std::int8_t>(in.byte()) * unit;
            break;
        }
        case 2:
            break;
        case 3:
            if (!track.empty()) {
                const auto& back = track[in.byte() % track.size()];
                lon = back.first;
                lat = back.second;
            }
            break;
        }
        track.emplace_back(lon, lat);
        appendRecord(block->bytes, lon, lat);
    }
    if (track.empty())
        appendRecord(block->bytes, lon, lat); // a block of one point

    fuzzing::LastStatus status;
    BuildParameters parameters;
    parameters.bandWidth = bandWidth;
    parameters.resolution = resolution;
    parameters.earthCurvature = (flags & 1) != 0;
    parameters.buildInner = (flags & 2) != 0;
    parameters.buildOuter = (flags & 4) != 0;
    parameters.closeTrack = (flags & 8) != 0;
    parameters.filterOuter = (flags & 16) != 0;
    parameters.filterInner = (flags & 32) != 0;
    parameters.verbose = (flags & 64) != 0;
    parameters.outerStrength = 1 + (strengths & 15) % 10;
    parameters.innerStrength = 1 + (strengths >> 4) % 10;
    ReadTrack read = readReceivedTrack(*block);

    // Size the raster as the build will, and coarsen it when needed.
    {
        std::vector<TrackPoint> points = read.points;
        const TrackExtent extent = trackExtent(points, read.pointCount());
        const bool keepHuge = (flags & 128) != 0;
        for (;;) {
            std::int64_t w = 0, h = 0;
            rasterSizeFor(extent, parameters.resolution, parameters.bandWidth, parameters.earthCurvature, w, h);
            if (w <= 0 || h <= 0)
                break; // no raster: the build says so
            if (w <= maxCells && h <= maxCells && w * h <= maxCells)
                break;
            if (keepHuge && (w > Raster::MaxCells || h > Raster::MaxCells || w * h > Raster::MaxCells))
                break;
            fuzzing::check(parameters.resolution <= (1 << 29), "no resolution gives a small raster");
            parameters.resolution *= 2;
        }
    }

    const BuiltZones built = build(std::move(read), parameters, &status);

    const BuildOutcome outcome = built.outcome;
    fuzzing::check(outcome != BuildOutcome::Running && outcome != BuildOutcome::Crashed &&
                       outcome != BuildOutcome::InputNotOpened && outcome != BuildOutcome::OutputNotCreated &&
                       outcome != BuildOutcome::NoPoints && outcome != BuildOutcome::WriteFailed,
                   "unexpected outcome");
    if (outcome == BuildOutcome::OffEarth)
        fuzzing::check(status.alert.rfind("Неверные координаты в ", 0) == 0, "off the Earth without its line");
    if (outcome == BuildOutcome::RasterTooLarge)
        fuzzing::check(status.alert == "Растр слишком велик, увеличьте разрешение", "too large without its line");
    if (!parameters.buildOuter)
        fuzzing::check(built.outerPointLines == 0 && built.zones.outer.empty(), "outer zone made although switched off");
    if (!parameters.verbose)
        fuzzing::check(status.calls <= MaxStatusCalls, "status calls grow with the raster");
    // The rings are the point lines, ring by ring, in degrees and in cells alike.
    std::int64_t innerLines = 0;
    fuzzing::check(built.zones.inner.size() == built.innerCells.size(), "inner rings and cells differ");
    for (std::size_t i = 0; i < built.zones.inner.size(); ++i) {
        fuzzing::check(!built.zones.inner[i].empty() && built.zones.inner[i].size() == built.innerCells[i].size(),
                       "an inner ring empty or its cells differ");
        innerLines += static_cast<std::int64_t>(built.zones.inner[i].size());
    }
    fuzzing::check(static_cast<std::int64_t>(built.zones.outer.size()) == built.outerPointLines &&
                       built.outerCells.size() == built.zones.outer.size(),
                   "the outer ring is not the outer zone's lines");
    fuzzing::check(built.outerPointLines + innerLines == built.pointLines, "rings and point lines differ");
    fuzzing::check(static_cast<int>(built.zones.inner.size()) == built.innerZones, "inner rings and zones differ");
    return 0;
}
