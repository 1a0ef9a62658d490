#pragma once
// The result view's words for a build, without a toolkit: the Qt view and
// the Windows view show the same texts (UTF-8).
#include "app/CapturedBuild.h"
#include "results/Corridor.h"

#include <optional>
#include <string>

// How the build ended, then every line of it that told of something wrong
// (as the main window showed them); empty for a completed build with nothing
// to say.
std::string resultStatusText(const CapturedBuild& result);

// The command line's summary figures of the build: the track, the zones'
// point lines, the corridor beside the permitted deviation, the resolution
// and band width, the output file. Only the track and the output file when
// no zones were written. `corridor` is the measured one (measuredCorridor).
std::string resultFiguresText(const CapturedBuild& result, const std::optional<CorridorWidth>& corridor);

// The command line's export and preview are written only after a build that
// completed and wrote zones.
bool resultHasFiles(const CapturedBuild& result);

// What a view's button did with a file: "Сохранено: PATH", or "Файл не
// записан: PATH" and why on the lines below.
struct ResultNote {
    std::string text;
    bool failed = false;
};

// Writes what `options` asks for (one export, or the picture through its
// writePreview) of the result as the command line writes it after a build:
// never over the track or the build's own file, nor over a file that a
// shapefile's set would take.
ResultNote writeResultFile(const CapturedBuild& result, const AfterBuildRequest& options);
