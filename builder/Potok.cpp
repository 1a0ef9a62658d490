// The build job: Execute() runs the stages in order on the worker thread.
#include "builder/Potok.h"

#include "platform/Beep.h"

#include <memory>

TrackBounds trackBounds;
int outerFilterStrength = 0;
int innerFilterStrength = 0;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

Potok::Potok(platform::MainThread& mainThread, StatusSink& sink) : Thread(mainThread), sink_(sink) {}

Potok::~Potok() = default;

void Potok::showText(StatusPlace place, void (StatusSink::*show)(const std::string&))
{
    if (textShown_[place] && shownText_[place] == StatusText)
        return;
    textShown_[place] = true;
    shownText_[place] = StatusText;
    Synchronize([this, show] { (sink_.*show)(StatusText); });
}

void Potok::showInputLine() { showText(InputLine, &StatusSink::showInputLine); }
void Potok::showOutputLine() { showText(OutputLine, &StatusSink::showOutputLine); }
void Potok::showAlert() { showText(AlertLine, &StatusSink::showAlert); }
void Potok::showOuterStatus() { showText(OuterLine, &StatusSink::showOuterStatus); }
void Potok::showInnerStatus() { showText(InnerLine, &StatusSink::showInnerStatus); }

void Potok::showProgress()
{
    if (progress == shownProgress_)
        return;
    shownProgress_ = progress;
    Synchronize([this] { sink_.showProgress(progress); });
}

void Potok::finishBuild(Outcome outcome)
{
    if (outcome == Outcome::Completed && Terminated())
        outcome = Outcome::Cancelled;
    outcome_ = outcome;
}

void Potok::Execute()
{
    // Files close on every path, also when a stage throws; the output file is
    // never deleted and keeps whatever was written to it.
    FileHandle input;
    FileHandle output;
    outcome_ = Outcome::Crashed; // until a path below says otherwise
    textShown_.fill(false);
    shownProgress_ = -1;
    outerWalk = {};
    innerWalk = {};

    runLength = 0;
    Raster raster;

    // The source is decided once: a held block, or the input file.
    const bool fromFile = !receivedTrack;
    if (fromFile) {
        input.reset(std::fopen(inputName.c_str(), "rb"));
        inputFile = input.get();
        if (!inputFile) {
            StatusText = "Не открыт входной файл";
            showInputLine();
            return finishBuild(Outcome::InputNotOpened);
        }
    }

    // The whole name is used, however long it is.
    output.reset(outputName.empty() ? nullptr : std::fopen(outputName.c_str(), "wb"));
    outputFile = output.get();
    if (!outputFile) {
        StatusText = "Не создан файл POLYGON.plt";
        showOutputLine();
        return finishBuild(Outcome::OutputNotCreated);
    }
    StatusText = outputName;
    showOutputLine();

    std::int32_t pointsAllocated = 0;
    if (readTrack(pointsAllocated) == 0) {
        StatusText = "Ошибка записи массива";
        showInputLine();
        return finishBuild(Outcome::NoPoints);
    }
    // A coordinate off the Earth (swapped columns, a corrupt line, an
    // infinite value) would only ask for an impossible raster.
    if (offEarth) {
        StatusText = offEarthText();
        showAlert();
        return finishBuild(Outcome::OffEarth);
    }

    computeBounds();
    if (!drawTrack(raster)) {
        StatusText = "Растр слишком велик, увеличьте разрешение";
        showAlert();
        return finishBuild(Outcome::RasterTooLarge);
    }

    progress = 0;
    showProgress();
    StatusText = buildOuter == 1 ? "Идёт анализ внешней зоны" : "Внешняя зона отменена";
    showOuterStatus();

    // The outer walk runs on every build: it marks the outline that the hole
    // search starts from, even when the outer zone itself is not written.
    traceOuterZone(raster);
    const bool outerFailed = stepCount == 1;

    Outcome outcome = outerFailed                            ? Outcome::OuterFailed
                      : outerWalk.end == WalkEnd::StepLimit ? Outcome::OuterIncomplete
                                                            : Outcome::Completed;
    if (buildInner != 1 || outerFailed) {
        StatusText = "Отменено построение внутренних зон";
        showInnerStatus();
    } else {
        traceInnerZones(raster);
        if (stepCount != 1)
            platform::Beep(500, 50);
        StatusText = "Выполнено построение внутренних зон";
        showInnerStatus();
        if (stepCount == 1) {
            StatusText = "Внутренний полигон не достроен";
            showInnerStatus();
            outcome = Outcome::InnerIncomplete;
        }
        if (stepCount > 200000) {
            StatusText = "Внутренний полигон с ошибками Ozi";
            showInnerStatus();
        }
        // A zone stopped at its step limit is cut as well; the window's lines
        // above stay as they are, the outcome tells the truth.
        if (innerWalk.end == WalkEnd::StepLimit && outcome == Outcome::Completed)
            outcome = Outcome::InnerIncomplete;
    }
    std::fflush(outputFile);
    finishBuild(outcome);
}
