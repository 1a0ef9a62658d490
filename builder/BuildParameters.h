#pragma once
// The parameters of a build as every front offers them: their defaults (the
// window's designer positions), their ranges, the rules that tie them to one
// another and to the track, and the one way they reach a build job.
#include "builder/Types.h"

#include <cstdint>
#include <string>

class Potok;

// A whole-number parameter's range. An odd value of an even parameter goes to
// the next even one: the window's track bars move there, the command line
// takes it so, and the settings file is read back so.
struct ParameterRange {
    int lo, hi;
    bool even;
    constexpr bool contains(long long value) const { return value >= lo && value <= hi; }
    // A value in range as the build takes it.
    constexpr int taken(int value) const { return even && value % 2 != 0 ? value + 1 : value; }
};

inline constexpr ParameterRange ResolutionRange{10, 1000, true}; // micro-degrees per raster cell
inline constexpr ParameterRange BandWidthRange{4, 42, true};     // pen width, raster cells
inline constexpr ParameterRange FilterStrengthRange{1, 10, false};

struct BuildParameters {
    int resolution = 30;   // micro-degrees per raster cell
    int bandWidth = 20;    // pen width, raster cells
    int outerStrength = 2; // point filter strengths, used where the filter is on
    int innerStrength = 2;
    bool filterOuter = true;
    bool filterInner = true;
    bool buildOuter = true;
    bool buildInner = true;
    bool closeTrack = false;     // join the end of the track to its start
    bool earthCurvature = true;  // scale longitudes by cos(mean latitude)
    bool verbose = false;        // one status line per tracing step; no resolution hints
    int part = 0;                // build this part of the track alone (from 1); 0: the whole track
};

// Hands the parameters to a job that has not started.
void applyParameters(Potok& job, const BuildParameters& parameters);

// Stronger point filters thin an outline more, and need a wider band to keep
// it smooth: the band width the window moves to when a filter bar moves.
int bandWidthForFilters(int outerStrength, int innerStrength);

// A large track makes a large raster and a long outline at a fine
// resolution: a track whose bounds span more than `span` micro-degrees along
// either axis is better built at `resolution` or coarser. The window's
// "Настройки по умолчанию" moves there; a build below it says so.
struct ResolutionHint {
    std::int64_t span;
    int resolution;
    bool appliesTo(const TrackBounds& bounds) const;
};
inline constexpr ResolutionHint ResolutionHints[] = {{200000, 50}, {300000, 100}};

// A step of the track longer than this many band widths, between two of its
// parts or two points of one, is a gap rather than a road: the band still
// joins it in file order, and the build says so.
inline constexpr int GapBandWidths = 20;
// The gaps said one by one; the rest are counted in one line.
inline constexpr int GapsNamed = 3;

// The permitted deviation in whole metres, as the window's readout and the
// exports show it.
int permittedDeviationMetres(std::int32_t bandWidth, std::int32_t resolution);
