/*
 * Replays each requested trip against one index of the zones and reports the outcome twice over: a
 * readable line on the error stream and, when asked, a JSON object on the output stream. The trip
 * loop gathers two flags, one for trips that could not be checked and one for alarms, and the exit
 * status is drawn from them after the last trip. The helpers above it turn a trip's result into
 * text, including the conversion of day numbers to calendar dates.
 */
#include "cli/TripCheckRun.h"

#include "results/JsonText.h"
#include "results/StatusLine.h"
#include "results/TripCheck.h"

#include <cmath>
#include <cstdint>
#include <optional>

std::string countText(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// One decimal with no unit, so the same text serves the status line and, unquoted, a JSON number.
std::string metres(double m)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", m);
    return text;
}

// A track file's time (days since 1899-12-30) as "2024-04-16 07:22:01",
// rounded to the second; no zone, as the file gives none.
std::string timeText(double days)
{
    // Rounded before it is split into date and time, so 23:59:59.7 carries into the next day and
    // never shows as second 60.
    const auto seconds = static_cast<std::int64_t>(std::llround(days * 86400.0));
    // 25569 is the day number of 1970-01-01, and 719468 the days from 0000-03-01 to it. For
    // 2024-04-16 the number is 45398, giving z = 739297.
    std::int64_t z = seconds / 86400 - 25569 + 719468; // days since 0000-03-01
    const std::int64_t secondOfDay = seconds % 86400;
    // An era is 400 years, 146097 days. The shift for negative z makes the division round down.
    // Here the era is 5 and the day in it 8812.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Removes the leap days before dividing by 365: (8812 - 6) / 365 = 24, and the day of that
    // year is 46.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, so a leap day falls at the year's end and five months always take
    // 153 days. Day 46 gives mp = 1, day 16, month 4.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

const char* kindWord(FixPlace kind) { return kind == FixPlace::Outside ? "outside" : "forbidden"; }

std::string jsonObject(const std::string& trip, const TripResult& r)
{
    std::string episodes;
    for (const TripAlarm& a : r.alarms) {
        episodes += episodes.empty() ? "" : ", ";
        episodes += "{\"first\": " + std::to_string(a.first) + ", \"last\": " + std::to_string(a.last) +
                    ", \"kind\": \"" + kindWord(a.kind) + "\", \"max_m\": " + metres(a.maxMetres);
        // Times appear only when both ends of the alarm have one, so a reader of the JSON must
        // treat the two keys as optional.
        if (a.firstDays && a.lastDays)
            episodes += ", \"first_time\": \"" + timeText(*a.firstDays) + "\", \"last_time\": \"" +
                        timeText(*a.lastDays) + "\"";
        episodes += "}";
    }
    return "{\"trip\": " + jsonString(trip) + ", \"fixes\": " + std::to_string(r.fixes) +
           ", \"outside\": " + std::to_string(r.outside) + ", \"forbidden\": " + std::to_string(r.forbidden) +
           ", \"alarms\": " + std::to_string(r.alarms.size()) +
           ", \"max_excursion_m\": " + metres(r.maxExcursionMetres) + ", \"episodes\": [" + episodes + "]}\n";
}

} // namespace

int checkTrips(const TripCheckRequest& request, const ZonePolygons& zones, std::FILE* out, std::FILE* err)
{
    // Built once and shared by all the trips.
    const ZoneIndex index(zones);
    bool unchecked = false, alarmed = false;
    for (const std::string& trip : request.trips) {
        TripResult r;
        std::string error;
        if (!checkTrip(trip, request.foreign, index, request.confirm, r, error)) {
            // A trip that fails does not stop the ones after it. Its JSON object carries an error
            // in place of the counts.
            unchecked = true;
            std::fprintf(err, "check: %s: %s\n", escapeControls(trip).c_str(), escapeControls(error).c_str());
            if (request.json)
                std::fprintf(out, "{\"trip\": %s, \"error\": %s}\n", jsonString(trip).c_str(),
                             jsonString(error).c_str());
            continue;
        }
        alarmed = alarmed || !r.alarms.empty();
        std::fprintf(err, "check: %s: %s, %lld outside, %lld in forbidden zones, %s, up to %s m beyond the edge\n",
                     escapeControls(trip).c_str(), countText(r.fixes, "fix", "fixes").c_str(),
                     static_cast<long long>(r.outside), static_cast<long long>(r.forbidden),
                     countText(static_cast<std::int64_t>(r.alarms.size()), "alarm", "alarms").c_str(),
                     metres(r.maxExcursionMetres).c_str());
        if (request.json)
            std::fputs(jsonObject(trip, r).c_str(), out);
    }
    // With one trip alarmed and another unreadable the status is 1, not 4.
    return unchecked ? 1 : alarmed ? 4 : 0;
}
