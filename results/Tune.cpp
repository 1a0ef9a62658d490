/*
 * Tries the band widths in rising order: each is built by the caller's function, its zones are
 * indexed, and the trips are replayed against that index. The loop goes on after a width without
 * alarms, so the rows show the wider ones too. A cancel ends it between builds and keeps the rows
 * found so far.
 */
#include "results/Tune.h"

#include "builder/BuildParameters.h"

TuneResult tuneBandWidth(const TuneRequest& request,
                         const std::function<std::optional<WrittenZones>(int bandWidth, bool& cutShort)>& buildAt,
                         const std::function<void(const TuneRow&)>& row, const std::atomic<bool>* cancel)
{
    TuneResult result;
    const int step = BandWidthRange.even ? 2 : 1;
    for (int width = BandWidthRange.taken(BandWidthRange.lo); width <= BandWidthRange.hi; width += step) {
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        TuneRow r;
        r.bandWidth = width;
        r.deviationMetres = permittedDeviationMetres(width, request.resolution);
        const std::optional<WrittenZones> zones = buildAt(width, r.cutShort);
        r.built = zones.has_value();
        if (zones) {
            const ZoneIndex index(zonePolygons(*zones));
            std::vector<std::size_t> alarming;
            for (std::size_t i = 0; i < request.trips.size(); ++i) {
                TripResult checked;
                std::string error;
                if (checkTrip(request.trips[i], request.foreign, index, request.confirm, checked, error)) {
                    r.alarms.emplace_back(static_cast<std::int64_t>(checked.alarms.size()));
                    if (!checked.alarms.empty())
                        alarming.push_back(i);
                } else {
                    // An empty entry keeps the alarms in step with request.trips, index for index.
                    r.alarms.emplace_back(std::nullopt);
                }
            }
            // Overwritten at each width that was built, so after the loop both describe the widest
            // one.
            result.widest = width;
            result.stillAlarming = alarming;
            // Widths rise, so the first one without alarms is the narrowest.
            if (alarming.empty() && !result.chosen)
                result.chosen = width;
        }
        if (row)
            row(r);
        result.rows.push_back(std::move(r));
    }
    // The list belongs to the widest width and has meaning only when no width was chosen.
    if (result.chosen)
        result.stillAlarming.clear();
    return result;
}
