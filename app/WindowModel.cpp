// The main window's rules, with no toolkit: each handler as the designer
// wrote it, working on the values the controls hold.
#include "app/WindowModel.h"

#include "app/SettingsFile.h"
#include "app/WindowTexts.h"
#include "builder/OutlineSteps.h"
#include "builder/Potok.h"
#include "builder/Texts.h"
#include "formats/FormatTexts.h"
#include "formats/OgrFormats.h"
#include "platform/Paths.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int BarIndex(Control c)
{
    return static_cast<int>(c) - static_cast<int>(Control::TrackBar1);
}

constexpr int BoxIndex(Control c)
{
    return static_cast<int>(c) - static_cast<int>(Control::CheckBox1);
}

constexpr ParameterRange BarRanges[] = {ResolutionRange, BandWidthRange, FilterStrengthRange, FilterStrengthRange};

// The least band width line 2 of the settings file may hold: a stored 2
// moves the bar to its least.
constexpr int StoredBandWidthLeast = 2;

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

bool hasVisibleText(const std::string& text)
{
    return text.find_first_not_of(" \t\n\v\f\r") != std::string::npos;
}

// The colour of a zone line: only what went well is green.
LineKind zoneLineKind(const std::string& text)
{
    if (text == texts::TableError || text == texts::InnerCut)
        return LineKind::Failed;
    if (text == texts::OuterOziErrors || text == texts::InnerOziErrors || text == window_texts::OuterCancelled)
        return LineKind::Warning;
    return LineKind::Done;
}

// The text with its first letter capital: the summary's words for a track
// start with a small Latin or Cyrillic letter.
std::string capitalised(std::string text)
{
    if (text.empty())
        return text;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) >= 'a' && byte(0) <= 'z') {
        text[0] = static_cast<char>(byte(0) - 'a' + 'A');
    } else if (text.size() >= 2 && (byte(0) == 0xD0 || byte(0) == 0xD1)) {
        const unsigned code = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        unsigned upper = code;
        if (code >= 0x430 && code <= 0x44F) // а..я
            upper = code - 0x20;
        else if (code >= 0x450 && code <= 0x45F) // ѐ..џ
            upper = code - 0x50;
        text[0] = static_cast<char>(0xC0 | (upper >> 6));
        text[1] = static_cast<char>(0x80 | (upper & 0x3F));
    }
    return text;
}

std::size_t lineIndex(Control label)
{
    switch (label) {
    case Control::Label1:
        return 0;
    case Control::Label2:
        return 1;
    case Control::Label9:
        return 2;
    case Control::Label10:
        return 3;
    case Control::Label11:
        return 4;
    default:
        break;
    }
    return 5; // no status line: a spare one that stays empty
}

} // namespace

std::string ResolutionText(int resolution)
{
    return "Разрешение: " + std::to_string(resolution);
}

std::string DeviationText(std::int32_t bandWidth, std::int32_t resolution)
{
    return ground::permittedDeviationText(ground::permittedDeviation(bandWidth, resolution));
}

BuildEnding buildEnding(const Potok& job, const BuildParameters& startedWith)
{
    BuildEnding e;
    // A cancel in the hole search ends as a cut zone does.
    e.cancelled = job.Terminated() && job.writeError == 0;
    e.finished = (job.outcome() == Potok::Outcome::Completed || job.incomplete()) && !e.cancelled;
    e.outerCancelled = job.outerWalk.end == Potok::WalkEnd::Cancelled;
    e.outerStepLimit = job.outerWalk.end == Potok::WalkEnd::StepLimit;
    if (e.outerStepLimit) {
        const double steps = outlineStepsAtUnitResolution(job.drawnTrack(), job.longitudeScale(), startedWith.closeTrack);
        e.outerCloseResolution = resolutionToClose(startedWith.resolution, steps).value_or(0);
    }
    e.innerStepLimit = job.innerWalk.end == Potok::WalkEnd::StepLimit;
    e.innerZone = job.innerWalk.zone;
    e.fatalError = job.fatalError();
    e.pointCount = job.pointCount;
    if (e.pointCount != 0)
        e.trackSize = job.trackSizeText();
    e.fileParts = job.filePartCount;
    e.bounds = job.bounds();
    return e;
}

// ---- state ----

WindowModel::WindowModel()
{
    const BuildParameters defaults;
    state_.positions = {defaults.resolution, defaults.bandWidth, defaults.outerStrength, defaults.innerStrength};
    state_.checks = {defaults.verbose,     defaults.buildInner,     defaults.filterOuter, defaults.filterInner,
                     defaults.earthCurvature, defaults.buildOuter, defaults.closeTrack};
    state_.enabled.fill(true);
    state_.enabled[static_cast<std::size_t>(Control::Button3)] = false;
    state_.enabled[static_cast<std::size_t>(Control::CheckBox5)] = false;
    state_.enabled[static_cast<std::size_t>(Control::ResultButton)] = false;
    state_.resolutionText = ResolutionText(defaults.resolution);
    state_.deviationText = DeviationText(defaults.bandWidth, defaults.resolution);
    state_.lines[0] = {"Файл не открыт", LineKind::Done, false};
    state_.lines[1] = {"Файл не создан", LineKind::Done, false};
    for (std::size_t i = 2; i < state_.lines.size(); ++i)
        state_.lines[i].kind = LineKind::Plain;
}

int WindowModel::position(Control bar) const
{
    return state_.positions[static_cast<std::size_t>(BarIndex(bar))];
}

bool WindowModel::checked(Control box) const
{
    return state_.checks[static_cast<std::size_t>(BoxIndex(box))];
}

bool WindowModel::enabled(Control control) const
{
    return state_.enabled[static_cast<std::size_t>(control)];
}

const StatusLine& WindowModel::line(Control label) const
{
    return state_.lines[lineIndex(label)];
}

int& WindowModel::bar(Control c)
{
    return state_.positions[static_cast<std::size_t>(BarIndex(c))];
}

bool& WindowModel::box(Control c)
{
    return state_.checks[static_cast<std::size_t>(BoxIndex(c))];
}

StatusLine& WindowModel::lineOf(Control label)
{
    touched_.add(label);
    return state_.lines[lineIndex(label)];
}

void WindowModel::enable(Control c, bool on)
{
    state_.enabled[static_cast<std::size_t>(c)] = on;
}

BuildParameters WindowModel::parameters() const
{
    BuildParameters p;
    p.resolution = position(Control::TrackBar1);
    p.bandWidth = position(Control::TrackBar2);
    p.outerStrength = position(Control::TrackBar3);
    p.innerStrength = position(Control::TrackBar4);
    p.filterOuter = checked(Control::CheckBox3);
    p.filterInner = checked(Control::CheckBox4);
    p.buildOuter = checked(Control::CheckBox6);
    p.buildInner = checked(Control::CheckBox2);
    p.closeTrack = checked(Control::CheckBox7);
    p.earthCurvature = checked(Control::CheckBox5);
    p.verbose = checked(Control::CheckBox1);
    p.part = partsShown() ? state_.part : 0;
    return p;
}

template <class F> Changes WindowModel::tracked(F&& f)
{
    // A call may come back in through the view (a save that fails shows an
    // alert): what it touched counts for the outer call as well.
    const State before = state_;
    const Changes outer = std::exchange(touched_, Changes{});
    f();
    Changes changes = touched_;
    touched_ = outer;
    touched_ |= changes;
    for (int i = 0; i < 4; ++i)
        if (before.positions[static_cast<std::size_t>(i)] != state_.positions[static_cast<std::size_t>(i)])
            changes.add(static_cast<Control>(static_cast<int>(Control::TrackBar1) + i));
    for (int i = 0; i < 7; ++i)
        if (before.checks[static_cast<std::size_t>(i)] != state_.checks[static_cast<std::size_t>(i)])
            changes.add(static_cast<Control>(static_cast<int>(Control::CheckBox1) + i));
    for (int i = 0; i < ControlCount; ++i)
        if (before.enabled[static_cast<std::size_t>(i)] != state_.enabled[static_cast<std::size_t>(i)])
            changes.add(static_cast<Control>(i));
    if (before.resolutionText != state_.resolutionText)
        changes.add(Control::Label7);
    if (before.deviationText != state_.deviationText)
        changes.add(Control::Label8);
    if (before.parts != state_.parts || before.part != state_.part)
        changes.add(Control::PartBox);
    for (const Control label : {Control::Label1, Control::Label2, Control::Label9, Control::Label10, Control::Label11})
        if (before.lines[lineIndex(label)] != state_.lines[lineIndex(label)])
            changes.add(label);
    if (before.alertTip != state_.alertTip)
        changes.add(Control::Label9);
    if (before.progress != state_.progress)
        changes.add(Control::ProgressBar1);
    return changes;
}

// ---- the controls set from code ----

void WindowModel::setBar(Control c, int position)
{
    // A track bar clamps to its range and runs its handler only when the
    // position changes.
    const ParameterRange range = BarRanges[BarIndex(c)];
    position = std::clamp(position, range.lo, range.hi);
    if (bar(c) == position)
        return;
    bar(c) = position;
    runBarHandler(c);
}

void WindowModel::setBox(Control c, bool on)
{
    if (box(c) == on)
        return;
    box(c) = on;
    runBoxHandler(c);
}

void WindowModel::runBarHandler(Control c)
{
    switch (c) {
    case Control::TrackBar1:
        return trackBar1Change();
    case Control::TrackBar2:
        return trackBar2Change();
    default:
        return filterBarChange();
    }
}

void WindowModel::runBoxHandler(Control c)
{
    switch (c) {
    case Control::CheckBox1:
        return enable(Control::CheckBox5, box(Control::CheckBox1));
    case Control::CheckBox2:
        return checkBox2Click();
    case Control::CheckBox3:
        return enable(Control::TrackBar3, box(Control::CheckBox3));
    case Control::CheckBox4:
        return enable(Control::TrackBar4, box(Control::CheckBox4));
    default:
        return; // CheckBox5 to 7 are read when a build starts
    }
}

Changes WindowModel::setPosition(Control bar, int position)
{
    return tracked([&] { setBar(bar, position); });
}

Changes WindowModel::setChecked(Control box, bool checked)
{
    return tracked([&] { setBox(box, checked); });
}

// ---- the user's moves ----

void WindowModel::moveStarted(Control bar, bool down)
{
    if (bar == Control::TrackBar1 || bar == Control::TrackBar2)
        movedDown_[static_cast<std::size_t>(BarIndex(bar))] = down;
}

Changes WindowModel::trackBarChanged(Control c, int position)
{
    // The widget has moved already; the handler may move it on (to an even
    // position, back to where the model had it), so it is always told.
    return tracked([&] {
        const ParameterRange range = BarRanges[BarIndex(c)];
        bar(c) = std::clamp(position, range.lo, range.hi);
        touched_.add(c);
        runBarHandler(c);
    });
}

Changes WindowModel::checkBoxToggled(Control c, bool on)
{
    return tracked([&] {
        box(c) = on;
        touched_.add(c);
        runBoxHandler(c);
    });
}

Changes WindowModel::partPicked(int part)
{
    return tracked([&] {
        if (partsShown())
            state_.part = std::clamp(part, 0, state_.parts);
    });
}

// ---- parameter rules ----

int WindowModel::evenPosition(Control c, int value)
{
    // Odd positions go to the next even one; one the user moved down to
    // goes down, or the arrow key could never leave an even position
    // downwards (32, 31, back to 32).
    const ParameterRange range = BarRanges[BarIndex(c)];
    const bool down = std::exchange(movedDown_[static_cast<std::size_t>(BarIndex(c))], false);
    const int taken = range.taken(value);
    return taken != value && down && value - 1 >= range.lo ? value - 1 : taken;
}

void WindowModel::showDeviation()
{
    touched_.add(Control::Label8);
    state_.deviationText = DeviationText(bar(Control::TrackBar2), bar(Control::TrackBar1));
}

void WindowModel::trackBar1Change()
{
    // An odd position moves to an even one; that runs this handler again,
    // and this call then goes on with the even position.
    if (const int even = evenPosition(Control::TrackBar1, bar(Control::TrackBar1)); even != bar(Control::TrackBar1))
        setBar(Control::TrackBar1, even);
    touched_.add(Control::Label7);
    state_.resolutionText = ResolutionText(bar(Control::TrackBar1));
    showDeviation();
}

void WindowModel::trackBar2Change()
{
    if (const int even = evenPosition(Control::TrackBar2, bar(Control::TrackBar2)); even != bar(Control::TrackBar2))
        setBar(Control::TrackBar2, even);
    showDeviation();
}

void WindowModel::filterBarChange()
{
    outerFilterStrength = bar(Control::TrackBar3);
    innerFilterStrength = bar(Control::TrackBar4);
    applyBandWidthRule();
}

void WindowModel::applyBandWidthRule()
{
    setBar(Control::TrackBar2, bandWidthForFilters(outerFilterStrength, innerFilterStrength));
}

void WindowModel::applyResolutionRule()
{
    // Coarser cells for larger tracks, judged by the last track built in
    // this run (all bounds 0 before the first build).
    for (const ResolutionHint& hint : ResolutionHints)
        if (hint.appliesTo(trackBounds))
            setBar(Control::TrackBar1, hint.resolution);
}

void WindowModel::checkBox2Click()
{
    const BuildParameters defaults;
    if (box(Control::CheckBox2))
        setBar(Control::TrackBar2, defaults.bandWidth);
    // An odd position first, so that TrackBar1Change runs and refreshes the
    // readouts even when the position already is the default.
    setBar(Control::TrackBar1, defaults.resolution + 1);
    setBar(Control::TrackBar1, defaults.resolution);
    applyResolutionRule();
    applyBandWidthRule();
}

Changes WindowModel::TrackBar1Change()
{
    return tracked([&] { trackBar1Change(); });
}

Changes WindowModel::TrackBar2Change()
{
    return tracked([&] { trackBar2Change(); });
}

Changes WindowModel::TrackBar3Change()
{
    return tracked([&] { filterBarChange(); });
}

Changes WindowModel::TrackBar4Change()
{
    return tracked([&] { filterBarChange(); });
}

Changes WindowModel::CheckBox1Click()
{
    return tracked([&] { runBoxHandler(Control::CheckBox1); });
}

Changes WindowModel::CheckBox2Click()
{
    return tracked([&] { checkBox2Click(); });
}

Changes WindowModel::CheckBox3Click()
{
    return tracked([&] { runBoxHandler(Control::CheckBox3); });
}

Changes WindowModel::CheckBox4Click()
{
    return tracked([&] { runBoxHandler(Control::CheckBox4); });
}

Changes WindowModel::Button2Click(const std::function<void()>& saveSettings)
{
    return tracked([&] {
        const BuildParameters defaults;
        enable(Control::Button1, false);
        enable(Control::Button2, false);
        setBar(Control::TrackBar2, defaults.bandWidth);
        setBar(Control::TrackBar1, defaults.resolution);
        applyResolutionRule();
        applyBandWidthRule();
        setBar(Control::TrackBar3, defaults.outerStrength);
        setBar(Control::TrackBar4, defaults.innerStrength);
        // The file receives the bars' new positions; the check boxes are not
        // stored in it.
        saveSettings();
        setBox(Control::CheckBox1, defaults.verbose);
        setBox(Control::CheckBox2, defaults.buildInner);
        setBox(Control::CheckBox3, defaults.filterOuter);
        setBox(Control::CheckBox4, defaults.filterInner);
        setBox(Control::CheckBox5, defaults.earthCurvature);
        setBox(Control::CheckBox6, defaults.buildOuter);
        setBox(Control::CheckBox7, defaults.closeTrack);
        enable(Control::Button1, true);
        enable(Control::Button2, true);
    });
}

// ---- enabled states ----

constexpr Control Inputs[] = {Control::Button1,   Control::Button2,   Control::Button4,   Control::Button5,
                              Control::TrackBar1, Control::TrackBar2, Control::TrackBar3, Control::TrackBar4,
                              Control::CheckBox1, Control::CheckBox2, Control::CheckBox3, Control::CheckBox4,
                              Control::CheckBox5, Control::CheckBox6, Control::CheckBox7, Control::PartBox};

void WindowModel::disableInputs()
{
    for (const Control c : Inputs)
        enable(c, false);
    enable(Control::Button3, true);
}

void WindowModel::enableInputs()
{
    // TrackBar3 and TrackBar4 come back whatever CheckBox3 and CheckBox4
    // say; CheckBox5 only follows CheckBox1 when that is checked.
    for (const Control c : Inputs)
        if (c != Control::CheckBox5)
            enable(c, true);
    enable(Control::Button3, false);
    if (box(Control::CheckBox1))
        enable(Control::CheckBox5, true);
}

Changes WindowModel::DisableInputs()
{
    return tracked([&] { disableInputs(); });
}

Changes WindowModel::EnableInputs()
{
    return tracked([&] { enableInputs(); });
}

// ---- input and output ----

Changes WindowModel::inputOpened(const std::string& fileName)
{
    return tracked([&] {
        outputNameProposed = false;
        inputChosen = true;
        // A chosen file replaces a handed-over track; the device number stays.
        receivedCount = 0;
        // Its parts are known once a build has read it.
        showParts(0);
        lineOf(Control::Label1) = {fileName, LineKind::Done, true};
    });
}

Changes WindowModel::trackReceived(std::int32_t count, std::uint32_t device)
{
    return tracked([&] {
        receivedCount = count;
        if (deviceNumber != device)
            outputNameProposed = false; // the next build proposes a name with the new number
        deviceNumber = device;
        showParts(0); // a handed-over track is one part
        lineOf(Control::Label1) = {texts::handOverInputLine(receivedCount, static_cast<std::int32_t>(deviceNumber)),
                                   LineKind::Done, false};
    });
}

std::optional<std::string> WindowModel::proposedOutputName(const std::string& saveName, const std::string& openName,
                                                          bool trackHeld) const
{
    if (outputNameProposed)
        return std::nullopt;
    // The save dialog's current folder, and the input's name (or the
    // device's number for a handed-over track) after "POLYGON_".
    const std::string folder = platform::extractFilePath(saveName);
    if (trackHeld)
        return folder + "POLYGON_" + std::to_string(static_cast<std::int32_t>(deviceNumber)) + ".plt";
    return folder + polygonNameFor(openName);
}

void WindowModel::showParts(std::int32_t parts)
{
    if (parts < 2) {
        state_.parts = 0;
        state_.part = 0;
        return;
    }
    // Another count is another file, or the file changed: a part picked
    // for it may be another road now, so every part again.
    if (state_.parts != parts) {
        state_.parts = parts;
        state_.part = 0;
    }
}

Changes WindowModel::ShowParts(std::int32_t parts)
{
    return tracked([&] { showParts(parts); });
}

// ---- builds and their status lines ----

Changes WindowModel::buildStarted(const BuildParameters& parameters, bool fromBlock)
{
    return tracked([&] {
        building_ = true;
        startedWith_ = parameters;
        outerFilterStrength = parameters.outerStrength;
        innerFilterStrength = parameters.innerStrength;
        buildFromBlock_ = fromBlock;
        // Labels 9 to 11 and the bar show this build alone; only the reason
        // this window takes no tracks stays, as it holds for every build.
        alerts_.clear();
        problems_.clear();
        keptAlert_.clear();
        outerText_.clear();
        if (!handOverAlert_.empty()) {
            alerts_.push_back(handOverAlert_);
            problems_.push_back(handOverAlert_);
        }
        setAlerts(handOverAlert_);
        lineOf(Control::Label10).text.clear();
        lineOf(Control::Label11).text.clear();
        state_.progress = 0;
        touched_.add(Control::ProgressBar1);
        enable(Control::ResultButton, false);
    });
}

Changes WindowModel::buildEnded(const BuildEnding& ending, bool trackHeld)
{
    return tracked([&] {
        building_ = false;
        if (ending.bounds)
            trackBounds = *ending.bounds;
        finishBuildLines(ending);
        // The parts of the file this build read (also when it built one
        // alone), unless a handed-over track, one part, came in meanwhile
        // and is what the next build reads.
        showParts(trackHeld ? 0 : ending.fileParts);
        enableInputs();
        enable(Control::ResultButton, true);
    });
}

void WindowModel::finishBuildLines(const BuildEnding& ending)
{
    if (ending.finished) {
        state_.progress = 100;
        touched_.add(Control::ProgressBar1);
    }

    // A cancel during the outer walk leaves its line "running", or "done"
    // after a step: it says that the walk was cancelled.
    if (ending.cancelled && startedWith_.buildOuter && (outerText_ == texts::OuterRunning || ending.outerCancelled)) {
        outerStatus(window_texts::OuterCancelled);
        problems_.push_back(window_texts::OuterCancelled);
    }
    if (!ending.finished && line(Control::Label11).text == texts::InnerSkipped)
        lineOf(Control::Label11).kind = LineKind::Warning;

    // Zones cut short, said as the command line says "incomplete", with what
    // helps.
    std::string cut;
    // The job has ended: these go to the build's lines directly.
    const auto addAlert = [&](const std::string& text) {
        problems_.push_back(text);
        alerts_.push_back(text);
        if (cut.empty())
            cut = text;
    };
    if (ending.outerStepLimit)
        addAlert(window_texts::outerCut(ending.outerCloseResolution));
    if (ending.innerStepLimit)
        addAlert(window_texts::innerCut(ending.innerZone));
    if (!ending.fatalError.empty()) {
        problems_.push_back(window_texts::BuildCrashed + ending.fatalError);
        alerts_.push_back(problems_.back());
    }

    // Label9 ends with what matters most: a failure's own line, a cut zone,
    // then what was wrong with the input or the hand-over.
    std::string shown;
    if (!ending.finished && !ending.cancelled)
        shown = alerts_.empty() ? std::string() : alerts_.back();
    else if (!cut.empty())
        shown = cut;
    else if (!keptAlert_.empty())
        shown = keptAlert_;
    else if (!alerts_.empty())
        shown = alerts_.back();
    if (!shown.empty() || ending.pointCount == 0)
        return setAlerts(shown);
    // Nothing was wrong: Label9 tells how large the track built was, in the
    // command line summary's words, as a fact rather than an alert.
    setAlerts(capitalised(ending.trackSize));
    lineOf(Control::Label9).kind = LineKind::Plain;
}

Changes WindowModel::showInputLine(const std::string& text)
{
    return tracked([&] {
        // A track without a point is what is wrong with the input: the
        // build's own words for it speak of a failed write.
        const bool failed = text == texts::InputNotOpened || text == texts::NoPoints;
        const std::string shown = text != texts::NoPoints ? text
                                  : buildFromBlock_   ? window_texts::NoPointsReceived
                                                      : window_texts::NoPointsInFile;
        if (failed)
            noteProblem(shown);
        lineOf(Control::Label1) = {shown, failed ? LineKind::Failed : LineKind::Done, true};
    });
}

Changes WindowModel::showOutputLine(const std::string& text)
{
    return tracked([&] {
        const bool failed = text.starts_with(texts::OutputNotCreatedBefore) || text == texts::EarlierFileKept ||
                            text == texts::FileNotWritten;
        if (failed)
            noteProblem(text);
        lineOf(Control::Label2) = {text, failed ? LineKind::Failed : LineKind::Done, true};
    });
}

Changes WindowModel::showAlert(const std::string& said)
{
    return tracked([&] { showAlertLine(said); });
}

void WindowModel::showAlertLine(const std::string& said)
{
    // The GDAL module's loader reports in its own language.
    const std::string text = said.starts_with(format_texts::NoModule)
                                 ? format_texts::NoModule + std::string(window_texts::NoModuleMeaning)
                                 : said;
    if (!building_) {
        // Between builds a new line replaces the one shown.
        alerts_.clear();
        if (!isBlank(text))
            alerts_.push_back(text);
    } else if (isBlank(text)) {
        // The outer walk blanks Label9 as it starts. What Label9 showed until
        // then is about the input or the hand-over (the count line, no
        // hand-over in this window), and stays in view.
        if (!alerts_.empty()) {
            keptAlert_ = alerts_.back();
            return;
        }
    } else if (!texts::isWalkStep(text)) {
        // A verbose walk's trace lines are shown, but are no notes.
        noteProblem(text);
        if (std::find(alerts_.begin(), alerts_.end(), text) == alerts_.end())
            alerts_.push_back(text);
    }
    setAlerts(isBlank(text) ? std::string() : text);
}

void WindowModel::setAlerts(const std::string& text)
{
    // Label9 shows one text, red; its tooltip holds every alert since the
    // build started.
    lineOf(Control::Label9) = {text, LineKind::Failed, false};
    state_.alertTip = alerts_;
    if (state_.alertTip.empty() && hasVisibleText(text))
        state_.alertTip.push_back(text);
}

void WindowModel::outerStatus(const std::string& text)
{
    outerText_ = text;
    const LineKind kind = zoneLineKind(text);
    if (kind != LineKind::Done)
        noteProblem(text);
    lineOf(Control::Label10) = {text, kind, false};
}

Changes WindowModel::showOuterStatus(const std::string& text)
{
    return tracked([&] { outerStatus(text); });
}

Changes WindowModel::showInnerStatus(const std::string& text)
{
    return tracked([&] {
        const LineKind kind = zoneLineKind(text);
        if (kind != LineKind::Done)
            noteProblem(text);
        lineOf(Control::Label11) = {text, kind, false};
    });
}

void WindowModel::noteProblem(const std::string& text)
{
    if (building_ && !isBlank(text) && (problems_.empty() || problems_.back() != text))
        problems_.push_back(text);
}

Changes WindowModel::showProgress(int position)
{
    return tracked([&] {
        state_.progress = std::clamp(position, 0, 100);
        touched_.add(Control::ProgressBar1);
    });
}

void WindowModel::handOverUnavailable(const std::string& why)
{
    handOverAlert_ = why;
}

// ---- the settings file ----

std::string WindowModel::settingsText(const DialogLocations& dialogs) const
{
    // A file chosen in this run is kept as a full path; otherwise the folder
    // the dialog would open in is kept again.
    std::string text;
    for (const Control c : {Control::TrackBar1, Control::TrackBar2, Control::TrackBar3, Control::TrackBar4})
        text += std::to_string(position(c)) + "\n";
    text += (inputChosen ? dialogs.openName : dialogs.openFolder) + "\n";
    text += (outputChosen ? dialogs.saveName : dialogs.saveFolder) + "\n";
    return text;
}

DialogLocations WindowModel::applySettings(const settings_file::Stored* stored, const std::string& folder,
                                           DialogLocations dialogs, Changes& changes)
{
    const std::string defaultInput = folder + "IN.plt";
    // Built from the open dialog's file name as it stands at that moment.
    const auto defaultOutput = [&] { return folder + polygonNameFor(dialogs.openName); };
    if (!stored) {
        const std::string output = defaultOutput();
        dialogs.saveFolder = platform::extractFilePath(output);
        dialogs.saveName = output;
        dialogs.openFolder = platform::extractFilePath(defaultInput);
        dialogs.openName = defaultInput;
        return dialogs;
    }
    const auto inRange = [](const std::optional<long long>& value, ParameterRange range) {
        return value && range.contains(*value);
    };
    changes |= tracked([&] {
        if (inRange(stored->resolution, ResolutionRange))
            setBar(Control::TrackBar1, static_cast<int>(*stored->resolution));
        // The filter bars apply the band-width rule; the stored band width
        // comes after them and so wins over the rule.
        if (inRange(stored->outerStrength, FilterStrengthRange))
            setBar(Control::TrackBar3, static_cast<int>(*stored->outerStrength));
        if (inRange(stored->innerStrength, FilterStrengthRange))
            setBar(Control::TrackBar4, static_cast<int>(*stored->innerStrength));
        // The file's own range of band widths starts below the bar's.
        if (inRange(stored->bandWidth, {StoredBandWidthLeast, BandWidthRange.hi, BandWidthRange.even}))
            setBar(Control::TrackBar2, static_cast<int>(*stored->bandWidth));
    });
    if (stored->inputLocation) {
        dialogs.openFolder = settings_file::trimToExistingFolder(*stored->inputLocation);
    } else {
        dialogs.openFolder = folder;
        dialogs.openName = defaultInput;
    }
    if (stored->outputLocation) {
        dialogs.saveFolder = settings_file::trimToExistingFolder(*stored->outputLocation);
    } else {
        dialogs.saveFolder = folder;
        dialogs.saveName = defaultOutput();
    }
    return dialogs;
}
