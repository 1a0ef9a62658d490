#pragma once
// --check: trips replayed against zones, in the command line's words.
#include "results/ZoneIndex.h"
#include "values/Track.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TripCheckRequest {
    std::vector<std::string> trips;
    int confirm = 1;   // consecutive violating fixes an alarm needs
    bool json = false; // a JSON object a trip on standard output as well
    ForeignTrackReader foreign; // how trips in GIS formats are read
};

// "1 alarm", "3 alarms".
std::string countText(std::int64_t n, const char* one, const char* many);

// A "check:" line a trip on `err` (and its JSON object on `out`). The exit
// status: 1 when a trip could not be checked, else 4 when any alarmed, else 0.
int checkTrips(const TripCheckRequest& request, const ZonePolygons& zones, std::FILE* out, std::FILE* err);
