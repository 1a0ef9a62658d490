#pragma once
// What the preview draws, in the raster's plane: no Qt here, so that the
// after-build step fills it without the GUI toolkit and hands it to whichever
// preview code its front has (linked in the window, loaded on demand by the
// command line).
#include "values/Zones.h"

#include <string>
#include <vector>

// A recorded trip replayed against the zones: its fixes in file order and,
// marked, those outside the permitted zone or inside a forbidden one.
struct PreviewTrip {
    std::vector<PlanePoint> fixes;
    std::vector<PlanePoint> violating;
};

struct PreviewScene {
    std::vector<PlanePoint> track;
    bool closed = false; // the build joined the track's end to its start
    std::vector<PlanePoint> outer; // empty without an outer zone
    std::vector<std::vector<PlanePoint>> inner;
    std::vector<PreviewTrip> trips; // over the track, each in a colour of its own
    std::string title;            // UTF-8, e.g. the track's name
    float permittedDeviation = 0; // metres, as the window shows it
    double metresPerUnit = 1;     // metres per plane unit
};
