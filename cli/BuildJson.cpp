/*
 * Writes the figures of one build as a JSON object on one line, and gives the fixed words for
 * alert kinds and outcomes. buildJson puts the text together by hand in a fixed order of keys,
 * with strings passing through jsonString and fractions through fixed. The two word functions
 * return string literals, so their results stay valid for the whole run and need no freeing.
 */
#include "cli/BuildJson.h"

#include "builder/Potok.h"
#include "results/JsonText.h"

#include <cstdio>

namespace {

std::string fixed(double value, int decimals)
{
    // snprintf never writes past the buffer; a longer number would be cut at 63 characters. 12.34
    // with one decimal gives "12.3".
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// An unset measure becomes null, which a reader can tell from a measured 0.0.
std::string metresOrNull(const std::optional<double>& metres) { return metres ? fixed(*metres, 1) : "null"; }

} // namespace

std::string buildJson(const BuildFigures& f)
{
    std::string alerts;
    // The comma goes before each alert but the first, so no alerts leave an empty array.
    for (const BuildAlert& a : f.alerts)
        alerts += std::string(alerts.empty() ? "" : ", ") + "{\"kind\": " + jsonString(a.kind) +
                  ", \"text\": " + jsonString(a.text) + "}";
    std::string json = "{";
    // The key is there only when the number is set, as BatchRun does, counting from 1. Tracks of a
    // batch end in any order, and the number ties an object to its track.
    if (f.track)
        json += "\"track\": " + std::to_string(*f.track) + ", ";
    json += "\"input\": " + jsonString(f.input) + ", \"output\": " + jsonString(f.output) +
            ", \"status\": " + jsonString(f.status) + ", \"exit_status\": " + std::to_string(f.exitStatus) + ", \"outcome\": " + jsonString(f.outcome) +
            ", \"file_written\": " + (f.fileWritten ? "true" : "false") +
            ", \"points\": " + std::to_string(f.points) +
            ", \"outer_point_lines\": " + std::to_string(f.outerPointLines) +
            ", \"inner_zones\": " + std::to_string(f.innerZones) +
            ", \"point_lines\": " + std::to_string(f.pointLines) +
            ", \"resolution\": " + std::to_string(f.resolution) + ", \"band_width\": " + std::to_string(f.bandWidth) +
            ", \"corridor_min_m\": " + metresOrNull(f.corridorMinMetres) +
            ", \"corridor_max_m\": " + metresOrNull(f.corridorMaxMetres) +
            ", \"permitted_deviation_m\": " + std::to_string(f.permittedDeviationMetres) + ", \"alerts\": [" + alerts +
            "], \"seconds\": " + fixed(f.seconds, 3) + "}\n";
    return json;
}

const char* afterBuildAlertKind(AfterBuildAlert::Kind kind)
{
    using Kind = AfterBuildAlert::Kind;
    // There is no default, so a compiler that checks switches can point out a kind added later.
    // The last kind breaks out to the return below, which also serves a value outside the
    // enumeration.
    switch (kind) {
    case Kind::NotCompleted:
        return "not_completed";
    case Kind::LeftOut:
        return "left_out";
    case Kind::TooManyVertices:
        return "too_many_vertices";
    case Kind::IncompleteNotWritten:
        return "incomplete_not_written";
    case Kind::IncompleteWritten:
        return "incomplete_written";
    case Kind::ExportFailed:
        return "export_failed";
    case Kind::PreviewFailed:
        break;
    }
    return "preview_failed";
}

const char* outcomeWord(const Potok& job)
{
    using Outcome = Potok::Outcome;
    // Built like the switch above: Crashed, or a value that no case names, falls to the last
    // return. The words go with the outcome at the moment of the call, so a job still under way
    // gives "running".
    switch (job.outcome()) {
    case Outcome::Running:
        return "running";
    case Outcome::Completed:
        return "completed";
    case Outcome::InputNotOpened:
        return "input_not_opened";
    case Outcome::OutputNotCreated:
        return "output_not_created";
    case Outcome::NoPoints:
        return "no_points";
    case Outcome::RasterTooLarge:
        return "raster_too_large";
    case Outcome::OffEarth:
        return "off_earth";
    case Outcome::OuterFailed:
        return "outer_failed";
    case Outcome::OuterIncomplete:
        return "outer_incomplete";
    case Outcome::InnerIncomplete:
        return "inner_incomplete";
    case Outcome::Cancelled:
        return "cancelled";
    case Outcome::WriteFailed:
        return "write_failed";
    case Outcome::Crashed:
        break;
    }
    return "crashed";
}
