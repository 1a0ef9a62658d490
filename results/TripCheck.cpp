// Trips replayed against the zones (see TripCheck.h).
#include "results/TripCheck.h"

#include "builder/TrackInput.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// Fixes must come in trip order, since a run is known only from its neighbours. With confirm 3,
// the places allowed, outside, outside, outside, allowed give one alarm with first 2 and last 4,
// stored when the fifth fix closes the run.
void TripChecker::add(const TripFix& fix)
{
    // Counted before the fix is judged, so numbers start at 1 and allowed fixes take a number too.
    const std::int64_t number = ++result_.fixes;
    const FixPlace place = zones_.place(fix.lat, fix.lon);
    if (place == FixPlace::Allowed) {
        closeRun();
        return;
    }
    (place == FixPlace::Outside ? result_.outside : result_.forbidden)++;
    const double metres = zones_.metresToEdge(fix.lat, fix.lon, place);
    result_.maxExcursionMetres = std::max(result_.maxExcursionMetres, metres);
    // A direct change from outside to forbidden also ends the run: with confirm 3, two fixes of
    // one kind followed by two of the other give no alarm.
    if (run_ && run_->kind != place)
        closeRun();
    if (!run_) {
        run_ = TripAlarm{number, number, place, metres, fix.days, fix.days};
        return;
    }
    run_->last = number;
    run_->lastDays = fix.days;
    run_->maxMetres = std::max(run_->maxMetres, metres);
}

// Both ends count, so first 4 and last 6 are three fixes. A shorter run is dropped, but its fixes
// stay in the totals and in the largest excursion. Without an open run nothing happens.
void TripChecker::closeRun()
{
    if (run_ && run_->last - run_->first + 1 >= confirm_)
        result_.alarms.push_back(*run_);
    run_.reset();
}

// A trip may end while a run is still open, with no allowed fix to close it, so it is closed here.
// The result is moved out; the checker is not meant to take fixes afterwards.
TripResult TripChecker::finish()
{
    closeRun();
    return std::move(result_);
}

namespace {

// A point line's coordinates and code; false when it has no coordinates.
bool parseFix(std::string_view line, double& lat, double& lon, int& code)
{
    // A coordinate the parser does not set stays NaN and fails the finite test below.
    lat = lon = std::numeric_limits<double>::quiet_NaN();
    code = 0;
    plt::parsePointLine(line, lat, lon, code);
    return std::isfinite(lat) && std::isfinite(lon) && ground::latitudeOnEarth(lat) &&
           ground::longitudeOnEarth(lon);
}

// The fifth field of a point line, the fix's time in days; none when the
// field is missing or no positive number.
std::optional<double> parseDays(std::string_view line)
{
    // Steps past four commas, which leaves the position at the start of the fifth field.
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        at = line.find(',', at);
        if (at == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    // Without a further comma find gives npos, and the count is still large enough to take the
    // rest of the line. The copy is needed because strtod wants a closing null.
    const std::string text(line.substr(at, line.find(',', at) - at));
    char* end = nullptr;
    const double days = std::strtod(text.c_str(), &end);
    // Blanks after the number are accepted; other text after it makes the field no time.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == text.c_str() || !end || *end != '\0' || !std::isfinite(days) || days <= 0)
        return std::nullopt;
    return days;
}

// Opens a PLT file and stands its reader on the first point line.
bool openPlt(const std::string& path, platform::FileHandle& file, std::string& error)
{
    std::string refusal;
    // This only opens the file; the callers skip the six header lines themselves.
    file.reset(platform::openForReading(path, refusal));
    if (!file) {
        // The opener's own reason goes first; errno speaks only when it gave none.
        error = refusal.empty() ? std::strerror(errno) : refusal;
        return false;
    }
    return true;
}

} // namespace

// Collects the rings, moves them into zones and only then checks them, so after a false return
// zones may hold the refused rings.
bool readZoneFile(const std::string& path, ZonePolygons& zones, std::string& error)
{
    zones = {};
    platform::FileHandle file;
    if (!openPlt(path, file, error)) {
        error = path + ": " + error;
        return false;
    }
    plt::PieceReader reader(file.get());
    plt::Piece piece;
    for (int line = 1; line <= 6; ++line)
        if (!reader.nextLine(piece)) {
            error = path + ": holds no polygon";
            return false;
        }
    std::vector<DegreeRing> rings;
    while (reader.nextLine(piece)) {
        double lat, lon;
        int code;
        if (!parseFix(piece.text, lat, lon, code))
            continue;
        // The first usable point opens a ring whatever its code, so back() on the next line has a
        // ring to return.
        if (rings.empty() || (code == 1 && !rings.back().empty()))
            rings.emplace_back();
        rings.back().push_back({lon, lat});
    }
    if (rings.empty()) {
        error = path + ": holds no polygon";
        return false;
    }
    zones.hasPermitted = true;
    zones.permitted = std::move(rings.front());
    zones.forbidden.assign(std::make_move_iterator(rings.begin() + 1), std::make_move_iterator(rings.end()));

    // Sorts a copy, since the ring's own order is its outline. A repeated closing point counts
    // once: A, B, C, A has three distinct corners, while A, B, A has two and is refused.
    DegreeRing corners = zones.permitted;
    std::sort(corners.begin(), corners.end(),
              [](DegreePoint a, DegreePoint b) { return a.lon < b.lon || (a.lon == b.lon && a.lat < b.lat); });
    corners.erase(std::unique(corners.begin(), corners.end(),
                              [](DegreePoint a, DegreePoint b) { return a.lon == b.lon && a.lat == b.lat; }),
                  corners.end());
    if (corners.size() < 3) {
        error = path + ": the permitted zone is no closed polygon (" + std::to_string(corners.size()) +
                " distinct corners)";
        return false;
    }
    // The index holds the permitted ring alone. With the forbidden zones in it, their own corners
    // could be judged forbidden instead of allowed.
    ZonePolygons permittedOnly;
    permittedOnly.hasPermitted = true;
    permittedOnly.permitted = zones.permitted;
    const ZoneIndex permitted(permittedOnly);
    for (std::size_t z = 0; z < zones.forbidden.size(); ++z)
        for (const DegreePoint& p : zones.forbidden[z])
            if (permitted.place(p.lat, p.lon) != FixPlace::Allowed) {
                error = path + ": forbidden zone " + std::to_string(z + 1) + " lies outside the permitted zone";
                return false;
            }
    return true;
}

bool readTrip(const std::string& path, const ForeignTrackReader& foreign,
              const std::function<void(const TripFix&)>& fix, std::string& error)
{
    // Only reads is tested for being set, so a reader that sets it must set read as well.
    if (foreign.reads && foreign.reads(path)) {
        ForeignTrack track;
        if (!foreign.read(path, track, error))
            return false;
        // Times are used only when there is one for each point; with unequal counts an index would
        // not pair a time with its point.
        const bool timed = track.days.size() == track.points.size();
        for (std::size_t i = 0; i < track.points.size(); ++i) {
            const DegreePoint& p = track.points[i];
            // The same test as for PLT lines, so both kinds of file count fixes alike.
            if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || !ground::latitudeOnEarth(p.lat) ||
                !ground::longitudeOnEarth(p.lon))
                continue;
            std::optional<double> days;
            if (timed && std::isfinite(track.days[i]))
                days = track.days[i];
            fix({p.lat, p.lon, days});
        }
        return true;
    }
    platform::FileHandle file;
    if (!openPlt(path, file, error))
        return false;
    plt::PieceReader reader(file.get());
    plt::Piece piece;
    for (int line = 1; line <= 6; ++line)
        if (!reader.nextLine(piece))
            return true; // a header alone: no fixes
    while (reader.nextLine(piece)) {
        TripFix f;
        int code;
        if (!parseFix(piece.text, f.lat, f.lon, code))
            continue;
        f.days = parseDays(piece.text);
        fix(f);
    }
    // nextLine stops at the end of the file and on a read error alike; ferror tells them apart.
    // Fixes handed over before the error are not taken back.
    if (std::ferror(file.get())) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool checkTrip(const std::string& path, const ForeignTrackReader& foreign, const ZoneIndex& zones, int confirm,
               TripResult& result, std::string& error)
{
    TripChecker checker(zones, confirm);
    const bool read = readTrip(path, foreign, [&](const TripFix& fix) { checker.add(fix); }, error);
    // Taken even after a failed read, so the result then covers the fixes judged up to the
    // failure. "no fixes" is set only after a good read and so does not hide a read error.
    result = checker.finish();
    if (read && result.fixes == 0)
        error = "no fixes";
    return read && result.fixes > 0;
}
