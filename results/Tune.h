#pragma once
// The narrowest band without false alarms: every band width built at one
// resolution, the trips checked against each build's zones, and the
// narrowest width at which no trip alarms chosen (the widest when every one
// alarms). The builds are the front's (a job of its own, a file of its own);
// this decides, and each front words it.
#include "results/TripCheck.h"
#include "values/Zones.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TuneRow {
    int bandWidth = 0;
    int deviationMetres = 0; // the permitted deviation at this width
    bool built = false;      // the build wrote whole zones
    bool cutShort = false;   // it wrote zones, but cut one short
    // Alarms of each trip at this width; none for a trip that could not be checked.
    std::vector<std::optional<std::int64_t>> alarms;
};

struct TuneResult {
    std::vector<TuneRow> rows;
    // The narrowest width with no alarm on any trip.
    std::optional<int> chosen;
    // Without one: the widest width built, and the trips still alarming there.
    std::optional<int> widest;
    std::vector<std::size_t> stillAlarming;
    bool cancelled = false;
    // The width to build: chosen, else the widest built, else none.
    std::optional<int> bandWidth() const { return chosen ? chosen : widest; }
};

struct TuneRequest {
    int resolution = 30;
    std::vector<std::string> trips;
    ForeignTrackReader foreign;
    int confirm = 1;
};

// buildAt: the zones of a whole build at that band width, none when the build
// failed or cut a zone short (cutShort says which). row: each row as it is
// found. cancel: checked before each build.
TuneResult tuneBandWidth(const TuneRequest& request,
                         const std::function<std::optional<WrittenZones>(int bandWidth, bool& cutShort)>& buildAt,
                         const std::function<void(const TuneRow&)>& row = {},
                         const std::atomic<bool>* cancel = nullptr);
