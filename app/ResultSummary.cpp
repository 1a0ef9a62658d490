/*
 * Puts a captured build into words for a result view: a status headline with the build's problems,
 * a block of summary figures, and a note on one file written on request. The functions keep no
 * state and work from the build and the request they are given. resultHasFiles tells a view
 * whether to offer files at all; writeResultFile then refuses a clashing target before afterBuild
 * is called. Success or failure comes back as text and a flag for the caller to show.
 */
#include "app/ResultSummary.h"

#include "app/WindowTexts.h"
#include "builder/BuildParameters.h"
#include "builder/Potok.h"
#include "platform/WholeFile.h"
#include "results/AfterBuild.h"
#include "results/ZoneExport.h"
#include "values/ExportValues.h"
#include "values/GroundScale.h"

#include <charconv>

namespace {

// Fixed decimals, the same on every platform's C library.
std::string fixed(double value, int decimals)
{
    // to_chars ignores the locale, so the separator is a point, and it writes no terminating zero:
    // the string's length comes from the end pointer. With one decimal, 12.34 gives 12.3.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

// The headline of how a build ended; empty for a completed one.
std::string outcomeText(Potok::Outcome outcome, bool zones)
{
    switch (outcome) {
    case Potok::Outcome::Completed:
    case Potok::Outcome::Running:
        return {};
    case Potok::Outcome::Cancelled:
        return zones ? "Построение отменено; показано то, что записано." : "Построение отменено; зоны не записаны.";
    case Potok::Outcome::OuterIncomplete:
    case Potok::Outcome::InnerIncomplete:
        return "Зоны записаны не полностью; показано то, что записано.";
    // Other outcomes count as a build that failed; the flag only decides whether there is
    // something to show.
    default:
        return zones ? "Построение не выполнено; показано то, что записано." : "Построение не выполнено; зоны не записаны.";
    }
}

std::string trimmed(const std::string& text)
{
    // Blanks inside the text stay. A text of nothing but blanks leaves first equal to last, and so
    // an empty string.
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

std::string resultStatusText(const CapturedBuild& result)
{
    // A cancelled build is reported as cancelled whatever outcome it holds. A completed build has
    // an empty headline, so its first problem begins with a line break, which trimmed() takes off
    // below.
    std::string status = outcomeText(result.cancelled() ? Potok::Outcome::Cancelled : result.outcome(), result.hasZones());
    for (const std::string& problem : result.problems())
        status += '\n' + problem;
    return trimmed(status);
}

bool resultHasFiles(const CapturedBuild& result)
{
    return result.hasZones() && result.finished().succeeded;
}

std::string resultFiguresText(const CapturedBuild& result, const std::optional<CorridorWidth>& corridor)
{
    const AfterBuildRequest& o = result.options();
    const FinishedBuild& f = result.finished();
    std::string text;
    if (!result.trackSize().empty()) {
        text = window_texts::TrackFigures + result.trackSize();
        if (result.part() > 0)
            text += window_texts::builtPart(result.part(), result.fileParts());
        text += '\n';
    }
    // Three cases, tested in this order: no file at all, a file without point lines, and a file
    // with point lines that still does not count as zones.
    if (!result.hasZones()) {
        // No figures of zones that were not written.
        text += !f.wroteFile         ? "Выходной файл не записан: "
                : f.pointLines == 0 ? "Зоны не записаны; в выходном файле только заголовок: "
                                    : "Выходной файл: ";
        return text + o.output;
    }
    const std::string deviation =
        std::to_string(permittedDeviationMetres(o.parameters.bandWidth, o.parameters.resolution));
    text += "Внешняя зона: " + std::to_string(f.outerPointLines) + " точек контура; внутренних зон: " +
            std::to_string(f.innerZones) + "; всего точек контуров: " + std::to_string(f.pointLines) + '\n';
    text += corridor ? "Коридор: от " + fixed(corridor->nearestMetres, 1) + " до " + fixed(corridor->farthestMetres, 1) +
                           " м от трека, отклонение не более " + deviation + " м"
                     : "Коридор не измерен (нет внешней зоны), отклонение не более " + deviation + " м";
    text += '\n';
    // A cell's side on the ground along a meridian, as the deviation is
    // measured.
    const double cellMetres = o.parameters.resolution * ground::MetresPerMicroDegree;
    // One decimal below 10 metres and none from there on: 5.52 is shown as 5.5, 22.24 as 22.
    text += "Разрешение: " + std::to_string(o.parameters.resolution) + " мкгр. на ячейку (около " +
            fixed(cellMetres, cellMetres < 10 ? 1 : 0) + " м); ширина полосы: " + std::to_string(o.parameters.bandWidth) +
            " ячеек (около " + fixed(cellMetres * o.parameters.bandWidth, 0) + " м)\n";
    return text + "Выходной файл: " + o.output;
}

namespace {

// Why a file was not written, in the note's words.
std::string failureCause(const platform::WriteFailure& failure, const std::string& path)
{
    using Cause = platform::WriteFailure::Cause;
    switch (failure.cause) {
    case Cause::System: {
        // A shapefile's side file is named; the file asked for is in the note's first line.
        const std::string why = platform::writeFailureText(failure.error);
        return failure.file == path ? why : failure.file + ": " + why;
    }
    case Cause::Library: {
        const std::optional<ExportFormat> format = exportFormatFor(path);
        // The prefix is added only when the path's format is known and written through OGR;
        // otherwise the library's words stand alone.
        return (format && writtenByOgr(*format) ? "ошибка GDAL: " : "") + failure.words;
    }
    case Cause::Encoding:
        break;
    }
    return "рисунок не закодирован";
}

} // namespace

ResultNote writeResultFile(const CapturedBuild& result, const AfterBuildRequest& options)
{
    // A preview path takes precedence. Without one, exports must hold an entry, since front() of
    // an empty list is undefined.
    const std::string& path = options.preview.empty() ? options.exports.front() : options.preview;
    if (const std::optional<FileClash> clash = fileClash(options))
        return {"Файл не записан: " + path + '\n' +
                    (clash->otherIsRead ? window_texts::OutputIsTrack : window_texts::ExportIsOutput) + ": " +
                    clash->other.path,
                true};
    const AfterBuildReport report = afterBuild(options, result.finished());
    if (report.written)
        return {"Сохранено: " + path, false};
    std::string text = "Файл не записан: " + path;
    // Alerts of other kinds do not explain the missing file and are passed over.
    for (const AfterBuildAlert& alert : report.alerts())
        if (alert.kind == AfterBuildAlert::Kind::ExportFailed || alert.kind == AfterBuildAlert::Kind::PreviewFailed)
            text += '\n' + failureCause(alert.failure, alert.path);
    return {text, true};
}
