#pragma once
// Recorded trips replayed against the zones: which fixes a fleet platform
// would find outside the permitted zone or inside a forbidden one, and which
// runs of them it would raise as alarms.
//
// A trip is read a fix at a time and judged at once, so a trip of any length
// costs the zones' index and one fix.
#include "results/ZoneIndex.h"
#include "values/Track.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TripFix {
    double lat = 0;
    double lon = 0;
    // The fix's time as a track file gives it: days since 1899-12-30 (a PLT
    // point line's fifth field, a GPX point's time); none when the file
    // gives none.
    std::optional<double> days;
};

// A run of at least the confirming number of consecutive fixes in one kind
// of place.
struct TripAlarm {
    std::int64_t first = 0; // fix numbers from 1
    std::int64_t last = 0;
    FixPlace kind = FixPlace::Outside;
    double maxMetres = 0; // the farthest fix of the run from the zone's edge
    std::optional<double> firstDays, lastDays;
};

struct TripResult {
    std::int64_t fixes = 0;
    std::int64_t outside = 0;   // fixes outside the permitted zone
    std::int64_t forbidden = 0; // fixes inside a forbidden zone
    double maxExcursionMetres = 0;
    std::vector<TripAlarm> alarms;
};

class TripChecker {
public:
    // confirm: the consecutive fixes an alarm needs, at least 1.
    TripChecker(const ZoneIndex& zones, int confirm) : zones_(zones), confirm_(confirm < 1 ? 1 : confirm) {}
    void add(const TripFix& fix);
    // The violating fixes so far.
    std::int64_t violating() const { return result_.outside + result_.forbidden; }
    TripResult finish();

private:
    void closeRun();

    const ZoneIndex& zones_;
    int confirm_;
    TripResult result_;
    // The run of violating fixes going on, if any.
    std::optional<TripAlarm> run_;
};

// The polygons of a PLT polygon file: the first segment is the permitted
// zone, each further one (a point line with code 1 starts one) a forbidden
// zone. False, with `error` naming what is wrong, when the file cannot be
// read or holds no polygon, when the permitted ring has fewer than three
// corners, or when a forbidden zone lies outside the permitted one.
bool readZoneFile(const std::string& path, ZonePolygons& zones, std::string& error);

// Reads a trip's fixes in file order, handing each to `fix`: a PLT file a
// line at a time, a file of another format (when `foreign` reads it) whole
// through that reader. Point lines without coordinates on the Earth are no
// fixes. False, with `error`, when the file cannot be read.
bool readTrip(const std::string& path, const ForeignTrackReader& foreign,
              const std::function<void(const TripFix&)>& fix, std::string& error);

// Reads a trip and judges every fix; false, with `error`, when the file
// cannot be read or gives no fix.
bool checkTrip(const std::string& path, const ForeignTrackReader& foreign, const ZoneIndex& zones, int confirm,
               TripResult& result, std::string& error);
