#pragma once
// Deterministic generator of realistic vehicle tracks, for tests, the
// sample track and benchmarks. No Qt, no dependence on the builder.
//
// A track is made in three stages: a route (the road the vehicle follows,
// as a polyline on the ground), the fixes sampled along it at a varying
// speed, and the receiver's noise on each fix (a few metres, drifting
// slowly) with parking clusters of near-identical and repeated fixes. The
// route is scaled so that the track's larger extent, in degrees, is the
// requested span. The same options give the same track, fix for fix.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trackgen {

enum class TrackKind {
    Road,       // a road with gentle bends, sharp turns and the odd U-turn
    Loop,       // a round trip that comes back near, or exactly, to its start
    OutAndBack, // out along one road and back along it with fresh noise
    Parking,    // a short drive between long stops of near-identical fixes
    CityGrid,   // streets of a grid, driven so that they enclose blocks
    Mixed,      // a road into a city grid and a loop back, with stops
};
inline constexpr TrackKind AllKinds[] = {TrackKind::Road,    TrackKind::Loop,     TrackKind::OutAndBack,
                                         TrackKind::Parking, TrackKind::CityGrid, TrackKind::Mixed};

const char* kindName(TrackKind kind); // "road", "loop", "out-and-back", "parking", "city-grid", "mixed"
std::optional<TrackKind> kindFromName(std::string_view name);

struct TrackOptions {
    TrackKind kind = TrackKind::Mixed;
    int pointCount = 1000;     // fixes in the track, at least 1
    double spanDegrees = 0.05; // the larger of the latitude and longitude extents
    double latitude = 55.75;   // middle of the track; negative is south
    double longitude = 37.62;  // middle of the track; negative is west
    std::uint64_t seed = 1;
};

struct Fix {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    double timeDays = 0;  // days since 30 Dec 1899, the PLT date field
    double altitudeFeet = 0;
};

std::vector<Fix> generateTrack(const TrackOptions& options);

// The track as PLT text: the usual six header lines (with `name` as the
// track's name) and one point line per fix, all lines ending in CR LF.
std::string formatPlt(const std::vector<Fix>& fixes, std::string_view name);

// Writes formatPlt to a file; false when it cannot be written.
bool writePlt(const std::string& path, const std::vector<Fix>& fixes, std::string_view name);

} // namespace trackgen
