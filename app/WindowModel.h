#pragma once
// The main window's rules without a toolkit: the values of its controls,
// which of them are enabled, the rules that couple them, the readouts, the
// proposed output name, the status lines and what the settings file holds.
// A view (the Qt window, or a native one) shows what the model holds and
// tells it what the user did; the model decides, the view draws.
//
// The window was designed with handlers that reach each other through the
// controls: setting a track bar's position or a check box's state from code
// runs its handler only when the value actually changes, and some rules
// depend on that. The model keeps that behaviour inside itself. Each call
// returns the controls it changed, so that the view updates those widgets
// without their own signals calling back into the model.
#include "builder/BuildParameters.h"
#include "builder/Types.h"
#include "formats/PolygonName.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Potok;
namespace settings_file {
struct Stored;
}

// The controls the model keeps state of, named as the designer named them.
// PartBox and ResultButton are the window's own additions.
enum class Control {
    Button1, Button2, Button3, Button4, Button5,
    TrackBar1, TrackBar2, TrackBar3, TrackBar4,
    CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7,
    PartBox, ResultButton,
    Label1, Label2, Label7, Label8, Label9, Label10, Label11,
    ProgressBar1,
};
inline constexpr int ControlCount = static_cast<int>(Control::ProgressBar1) + 1;

// The controls one call changed: value, text, colour, range or enabled state.
class Changes {
public:
    bool has(Control c) const { return set_.test(static_cast<std::size_t>(c)); }
    bool any() const { return set_.any(); }
    void add(Control c) { set_.set(static_cast<std::size_t>(c)); }
    Changes& operator|=(const Changes& other)
    {
        set_ |= other.set_;
        return *this;
    }

private:
    std::bitset<ControlCount> set_;
};

// What a status line's colour says.
enum class LineKind {
    Done,    // green: what went well, or a file name
    Failed,  // red: what went wrong, and every alert
    Warning, // amber: neither done nor failed (cancelled, cut short, a warning)
    Plain,   // the window's own text colour: a fact, not an alert
};

struct StatusLine {
    std::string text;
    LineKind kind = LineKind::Done;
    // A file name or a line in its place, shortened to the label's room.
    bool shortened = false;
    bool operator==(const StatusLine&) const = default;
};

// How a build ended, as the status lines tell it; taken from the job when
// it has ended (buildEnding) or made by hand in tests.
struct BuildEnding {
    bool cancelled = false; // by Cancel or the window's closing, not by a failed write
    bool finished = false;  // zones written, complete or cut short
    bool outerCancelled = false; // the outer walk itself was cancelled
    bool outerStepLimit = false;
    int outerCloseResolution = 0; // a resolution at which the outline closes, 0 when none
    bool innerStepLimit = false;
    int innerZone = 0; // the inner zone that stopped at its step limit, from 1
    std::string fatalError;
    std::int32_t pointCount = 0;
    std::string trackSize; // the summary's words for the track built
    std::int32_t fileParts = 0; // the parts of the file read
    std::optional<TrackBounds> bounds; // of the track drawn, when it was drawn
};
BuildEnding buildEnding(const Potok& job, const BuildParameters& startedWith);

// "Разрешение: N", the resolution readout.
std::string ResolutionText(int resolution);
// "Отклонение не более: N м" for the permitted deviation of the build.
std::string DeviationText(std::int32_t bandWidth, std::int32_t resolution);

// The open and save dialogs' file names and initial folders, as the
// settings file reads and writes them.
struct DialogLocations {
    std::string openFolder, openName;
    std::string saveFolder, saveName;
    bool operator==(const DialogLocations&) const = default;
};

class WindowModel {
public:
    WindowModel();

    // ---- state the window shares with the settings file and hand-over ----
    bool outputNameProposed = false;
    bool inputChosen = false;
    bool outputChosen = false;
    std::int32_t receivedCount = 0;
    std::uint32_t deviceNumber = 0;
    // The bounds of the last track a build drew, for the resolution rule;
    // all 0 before the first.
    TrackBounds trackBounds;
    // The filter bars' positions as their change handlers and the last build
    // took them, for the band-width rule; 0 until the first of these.
    int outerFilterStrength = 0;
    int innerFilterStrength = 0;

    // ---- what the view shows ----
    int position(Control bar) const;
    bool checked(Control box) const;
    bool enabled(Control control) const;
    const std::string& resolutionText() const { return state_.resolutionText; } // Label7
    const std::string& deviationText() const { return state_.deviationText; }   // Label8
    // The part picker: shown from two parts on; 0 is every part.
    bool partsShown() const { return state_.parts >= 2; }
    int partCount() const { return state_.parts; }
    int part() const { return state_.part; }
    const StatusLine& line(Control label) const;
    // Every alert since the build started, Label9's tooltip.
    const std::vector<std::string>& alerts() const { return state_.alertTip; }
    int progress() const { return state_.progress; }
    // The lines of the last build that told of something wrong (red or
    // amber), in order, for its result.
    const std::vector<std::string>& problems() const { return problems_; }
    bool buildRunning() const { return building_; }

    // The build parameters the controls show.
    BuildParameters parameters() const;

    // ---- the controls, set from code: a handler runs only on a change ----
    Changes setPosition(Control bar, int position);
    Changes setChecked(Control box, bool checked);

    // ---- the user's moves, as the widgets report them ----
    // A move announced before the value changes: which way it went decides
    // how an odd position is rounded.
    void moveStarted(Control bar, bool down);
    // The bar's widget already holds `position` (clamped): its handler runs.
    Changes trackBarChanged(Control bar, int position);
    Changes checkBoxToggled(Control box, bool checked);
    Changes partPicked(int part);

    // ---- the handlers, by the designer's names; each runs as if its
    // control had changed ----
    Changes TrackBar1Change();
    Changes TrackBar2Change();
    Changes TrackBar3Change();
    Changes TrackBar4Change();
    Changes CheckBox1Click();
    Changes CheckBox2Click();
    Changes CheckBox3Click();
    Changes CheckBox4Click();
    // Default settings; saveSettings writes the settings file (and says so
    // when it cannot) once the bars hold the defaults.
    Changes Button2Click(const std::function<void()>& saveSettings);

    Changes DisableInputs();
    Changes EnableInputs();

    // ---- input and output ----
    // A track file chosen in the open dialog, which replaces a handed-over
    // track.
    Changes inputOpened(const std::string& fileName);
    // A handed-over track of `count` points from device `device` was taken.
    Changes trackReceived(std::int32_t count, std::uint32_t device);
    // The output name the save dialog is given before a build, from its
    // current name's folder and the input's name (or the device's number
    // for a handed-over track); nothing while one was proposed already.
    std::optional<std::string> proposedOutputName(const std::string& saveName, const std::string& openName,
                                                  bool trackHeld) const;
    // The part picker for a file of `parts` parts: shown from two parts on,
    // keeping the part picked while the file has as many; hidden and back to
    // every part otherwise.
    Changes ShowParts(std::int32_t parts);

    // ---- builds and their status lines ----
    // The build is about to start with `parameters`: Label9 to 11 and the
    // bar show this build alone.
    // fromBlock: the build reads a handed-over track.
    Changes buildStarted(const BuildParameters& parameters, bool fromBlock);
    // The build's job has ended: its last lines, then the inputs come back.
    Changes buildEnded(const BuildEnding& ending, bool trackHeld);
    Changes showInputLine(const std::string& text);  // Label1
    Changes showOutputLine(const std::string& text); // Label2
    Changes showAlert(const std::string& text);      // Label9, red
    Changes showOuterStatus(const std::string& text); // Label10
    Changes showInnerStatus(const std::string& text); // Label11
    Changes showProgress(int position);
    // This window takes no handed-over tracks, and why: stays in Label9 for
    // every build. The view then shows it as an alert.
    void handOverUnavailable(const std::string& why);

    // ---- the settings file ----
    // Its text as saved now, from the bars and the dialogs' locations.
    std::string settingsText(const DialogLocations& dialogs) const;
    // Applies a file read from `folder` (nothing when there is none) to the
    // bars; returns the dialogs' locations it leaves, a stored location cut
    // back to an existing folder.
    DialogLocations applySettings(const settings_file::Stored* stored, const std::string& folder,
                                  DialogLocations dialogs, Changes& changes);

private:
    // Everything a view shows, compared before and after a call to tell
    // what changed.
    struct State {
        std::array<int, 4> positions{};
        std::array<bool, 7> checks{};
        std::array<bool, ControlCount> enabled{};
        std::string resolutionText, deviationText;
        int parts = 0, part = 0;
        std::array<StatusLine, 6> lines; // Label1, 2, 9, 10, 11, and one for no label
        std::vector<std::string> alertTip;
        int progress = 0;
    };
    State state_;
    // Controls written by the running call even where the value stayed: a
    // status line written again is shown again.
    Changes touched_;
    template <class F> Changes tracked(F&& f);
    void enable(Control c, bool on);
    void finishBuildLines(const BuildEnding& ending);

    int& bar(Control c);
    bool& box(Control c);
    StatusLine& lineOf(Control label);
    void setBar(Control c, int position);
    void setBox(Control c, bool checked);
    void runBarHandler(Control c);
    void runBoxHandler(Control c);
    void trackBar1Change();
    void trackBar2Change();
    void filterBarChange();
    void checkBox2Click();
    void applyBandWidthRule();
    void applyResolutionRule();
    void showDeviation();
    void disableInputs();
    void enableInputs();
    void showParts(std::int32_t parts);
    void showAlertLine(const std::string& text);
    void setAlerts(const std::string& shown);
    void outerStatus(const std::string& text);
    void noteProblem(const std::string& text);
    int evenPosition(Control c, int value);

    std::array<bool, 2> movedDown_{}; // TrackBar1, TrackBar2: the user's last move went down
    bool building_ = false;
    BuildParameters startedWith_; // of the running build
    bool buildFromBlock_ = false; // the running build reads a handed-over track
    // Label9 stands for the alerts since the last build started: the reason
    // this window takes no tracks (while it takes none), then each alert of
    // the build or of a hand-over meanwhile.
    std::vector<std::string> alerts_;
    std::string handOverAlert_;
    // What Label9 showed when the outer walk blanked it: something about the
    // input or the hand-over, which stays in view.
    std::string keptAlert_;
    std::vector<std::string> problems_;
    std::string outerText_; // what Label10 shows
};
