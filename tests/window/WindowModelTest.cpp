// The main window's rules, driven as a view drives them, without any
// toolkit: the coupling between bars and boxes, the enabled states through a
// build, the readouts, the proposed output name, the status lines and the
// settings file's values.
#include "app/SettingsFile.h"
#include "app/WindowModel.h"
#include "app/WindowTexts.h"
#include "builder/Texts.h"
#include "platform/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using C = Control;

// A user's move of a bar: announced (with its direction), then the widget
// holds the new position and reports it.
Changes userMoves(WindowModel& m, Control bar, int to)
{
    // The flag is true for a move down and must be worked out before trackBarChanged, while
    // position() still gives the old value. It decides where an odd position goes: from 32, a
    // user's 31 ends at 30, while 31 set from code ends at 32.
    m.moveStarted(bar, to < m.position(bar));
    return m.trackBarChanged(bar, to);
}

std::string path(std::initializer_list<const char*> parts)
{
    // The delimiter goes before each part, so the result starts with one and has none at its end;
    // a test that needs a folder adds the last one itself.
    std::string p;
    for (const char* part : parts)
        p += std::string(1, platform::PathDelimiter) + part;
    return p;
}

// ---- coupling rules ----

struct Step {
    Control control;
    int value; // a position, or 0 and 1 for a box
    // Matters for bars alone, since a box is set the same way whoever changes it.
    bool byUser = false;
};

// One row of the table: the bounds are in place before the first step, the steps run in order on a
// new model, and the last four numbers are where TrackBar1 to TrackBar4 must stand at the end.
struct RuleCase {
    // Also becomes part of the test's name, so it must differ from the others in its letters and
    // digits or in its length.
    const char* name;
    TrackBounds bounds;
    std::vector<Step> steps;
    int resolution, bandWidth, outer, inner;
};

class CouplingRules : public testing::TestWithParam<RuleCase> {};

TEST_P(CouplingRules, EndWhereTheDesignerRulesSay)
{
    const RuleCase& c = GetParam();
    WindowModel m;
    m.trackBounds = c.bounds;
    for (const Step& s : c.steps) {
        // Relies on CheckBox1 to CheckBox7 standing together in the enumeration. A bar placed
        // between them would be taken for a box and lose its value to true or false.
        if (s.control >= C::CheckBox1 && s.control <= C::CheckBox7)
            m.setChecked(s.control, s.value != 0);
        else if (s.byUser)
            userMoves(m, s.control, s.value);
        else
            m.setPosition(s.control, s.value);
    }
    EXPECT_EQ(m.position(C::TrackBar1), c.resolution);
    EXPECT_EQ(m.position(C::TrackBar2), c.bandWidth);
    EXPECT_EQ(m.position(C::TrackBar3), c.outer);
    EXPECT_EQ(m.position(C::TrackBar4), c.inner);
    // The readouts always follow the bars.
    EXPECT_EQ(m.resolutionText(), ResolutionText(c.resolution));
    // The band width comes first here and the resolution second, the reverse of the bars' order.
    EXPECT_EQ(m.deviationText(), DeviationText(c.bandWidth, c.resolution));
}

// The resolution that a change of CheckBox2 brings depends on the track's extent: 30 with no
// track, and the figures noted below for the others. Wide has its extent in the second number and
// Wider in the fourth, so both directions are seen to count.
const TrackBounds None{};
const TrackBounds Wide{0, 250000, 0, 0};     // above 200000: 50
const TrackBounds Wider{0, 0, 0, 300001};    // above 300000: 100
const TrackBounds AtTheLimit{0, 200000, 0, 0}; // not above: 30

// A new model stands at 30, 20, 2 and 2, so a row's result differs from these only where a rule or
// a step acted. The filter bars set the band width: a strength of 4 gives 20, 5 or 6 gives 30 and
// 7 gives 40. A change of CheckBox2, on or off, sets the resolution for the track's bounds.
INSTANTIATE_TEST_SUITE_P(
    Window, CouplingRules,
    testing::Values(
        RuleCase{"odd resolution goes up", None, {{C::TrackBar1, 31}}, 32, 20, 2, 2},
        RuleCase{"odd band width goes up", None, {{C::TrackBar2, 5}}, 30, 6, 2, 2},
        RuleCase{"below the band's range clamps", None, {{C::TrackBar2, 3}}, 30, 4, 2, 2},
        RuleCase{"past the resolution's end clamps", None, {{C::TrackBar1, 1001}}, 1000, 20, 2, 2},
        RuleCase{"a move down goes on down", None, {{C::TrackBar1, 32}, {C::TrackBar1, 31, true}}, 30, 20, 2, 2},
        RuleCase{"a move up goes on up", None, {{C::TrackBar1, 32}, {C::TrackBar1, 33, true}}, 34, 20, 2, 2},
        RuleCase{"down at the floor stays", None, {{C::TrackBar2, 4}, {C::TrackBar2, 3, true}}, 30, 4, 2, 2},
        RuleCase{"outer filter 5", None, {{C::TrackBar3, 5}}, 30, 30, 5, 2},
        RuleCase{"outer filter 7", None, {{C::TrackBar3, 7}}, 30, 40, 7, 2},
        RuleCase{"outer 7, back to 4", None, {{C::TrackBar3, 7}, {C::TrackBar3, 4}}, 30, 20, 4, 2},
        RuleCase{"inner 6 decides", None, {{C::TrackBar3, 1}, {C::TrackBar4, 6}}, 30, 30, 1, 6},
        RuleCase{"CheckBox2 off: the rules, not the default", None,
                 {{C::TrackBar3, 7}, {C::TrackBar1, 600}, {C::CheckBox2, 0}}, 30, 40, 7, 2},
        RuleCase{"CheckBox2 on after off", Wide, {{C::CheckBox2, 0}, {C::TrackBar1, 600}, {C::CheckBox2, 1}}, 50, 20,
                 2, 2},
        RuleCase{"a wide track: 50", Wide, {{C::TrackBar1, 600}, {C::CheckBox2, 0}}, 50, 20, 2, 2},
        RuleCase{"a wider track: 100", Wider, {{C::TrackBar1, 600}, {C::CheckBox2, 0}}, 100, 20, 2, 2},
        RuleCase{"span at the limit: 30", AtTheLimit, {{C::TrackBar1, 600}, {C::CheckBox2, 0}}, 30, 20, 2, 2}),
    [](const testing::TestParamInfo<RuleCase>& info) {
        // GoogleTest takes no spaces or punctuation in a test name, so each such character becomes
        // an underscore: "a wide track: 50" gives a_wide_track__50. The cast is needed because
        // isalnum is undefined for a negative char.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(WindowModel, AValueSetAgainRunsNoHandlerAndChangesNothing)
{
    WindowModel m;
    // The odd 31 goes up to 32, and both readouts that use the resolution change with it, while
    // the band width does not.
    const Changes moved = m.setPosition(C::TrackBar1, 31);
    EXPECT_TRUE(moved.has(C::TrackBar1));
    EXPECT_TRUE(moved.has(C::Label7));
    EXPECT_TRUE(moved.has(C::Label8));
    EXPECT_FALSE(moved.has(C::TrackBar2));
    // Compared with 32, where the rule left the bar, and not with the 31 that was asked for.
    EXPECT_FALSE(m.setPosition(C::TrackBar1, 32).any());
    EXPECT_FALSE(m.setChecked(C::CheckBox6, true).any());
    // The filter bar at the position it has: the band-width rule does not run.
    m.setPosition(C::TrackBar2, 36);
    // Had the rule run, it would have put the filters' own band width in place of the 36 set by
    // hand.
    EXPECT_FALSE(m.setPosition(C::TrackBar3, 2).any());
    EXPECT_EQ(m.position(C::TrackBar2), 36);
}

TEST(WindowModel, AWidgetMovedFromCodeIsToldWhereTheRuleLeavesIt)
{
    // The widget went to 33 while the model had 34; the rule takes it back
    // to 34, and the view must hear of it although the model's value ends
    // where it was.
    WindowModel m;
    m.setPosition(C::TrackBar1, 34);
    // No moveStarted comes first, so the odd 33 goes up as a value set from code does.
    const Changes back = m.trackBarChanged(C::TrackBar1, 33);
    EXPECT_TRUE(back.has(C::TrackBar1));
    EXPECT_EQ(m.position(C::TrackBar1), 34);
}

TEST(WindowModel, DefaultSettingsRestoreEverythingAndSaveTheDefaults)
{
    WindowModel m;
    // With these bounds the default resolution is 50, which tells a default worked out from the
    // track from the fixed 30.
    m.trackBounds = Wide;
    m.setChecked(C::CheckBox1, true);
    // Every box is put opposite to its default, so that each one has something to restore.
    for (Control box : {C::CheckBox2, C::CheckBox3, C::CheckBox4, C::CheckBox5, C::CheckBox6})
        m.setChecked(box, false);
    m.setChecked(C::CheckBox7, true);
    // The order matters: the filter bars overwrite the band width and CheckBox2 overwrites the
    // resolution, so TrackBar2 and TrackBar1 are set after them to keep their own values.
    m.setPosition(C::TrackBar3, 9);
    m.setPosition(C::TrackBar4, 6);
    m.setPosition(C::TrackBar2, 12);
    m.setPosition(C::TrackBar1, 400);
    std::string saved;
    bool buttonsOffWhileSaving = false;
    // The text is taken inside the callback, so it shows that the bars already hold the defaults
    // when the save runs, and that both buttons are off until it returns.
    m.Button2Click([&] {
        saved = m.settingsText({"open", "in.plt", "save", "out.plt"});
        buttonsOffWhileSaving = !m.enabled(C::Button1) && !m.enabled(C::Button2);
    });
    // The four bars in order, then the folders for opening and saving. No input was chosen, so the
    // fifth line is the folder and not the name in.plt.
    EXPECT_EQ(saved, "50\n20\n2\n2\nopen\nsave\n");
    EXPECT_TRUE(buttonsOffWhileSaving);
    EXPECT_TRUE(m.enabled(C::Button1) && m.enabled(C::Button2));
    EXPECT_EQ(m.outerFilterStrength, 2);
    EXPECT_EQ(m.innerFilterStrength, 2);
    // The boxes are compared with a BuildParameters made with no arguments, so a changed default
    // there must be matched by the model. The resolution alone is given as a number, since it
    // follows the bounds.
    const BuildParameters p = m.parameters();
    const BuildParameters defaults;
    EXPECT_EQ(p.resolution, 50);
    EXPECT_EQ(p.bandWidth, defaults.bandWidth);
    EXPECT_EQ(p.verbose, defaults.verbose);
    EXPECT_EQ(p.buildInner, defaults.buildInner);
    EXPECT_EQ(p.filterOuter, defaults.filterOuter);
    EXPECT_EQ(p.filterInner, defaults.filterInner);
    EXPECT_EQ(p.earthCurvature, defaults.earthCurvature);
    EXPECT_EQ(p.buildOuter, defaults.buildOuter);
    EXPECT_EQ(p.closeTrack, defaults.closeTrack);
    EXPECT_FALSE(m.enabled(C::CheckBox5)); // follows CheckBox1, unchecked again
    EXPECT_TRUE(m.enabled(C::TrackBar3) && m.enabled(C::TrackBar4));
}

// ---- enabled states ----

TEST(WindowModel, BoxesEnableTheirControls)
{
    // Three pairs are tried: CheckBox1 with CheckBox5, CheckBox3 with TrackBar3 and CheckBox4 with
    // TrackBar4. CheckBox5 starts disabled because CheckBox1 starts unchecked.
    WindowModel m;
    EXPECT_FALSE(m.enabled(C::CheckBox5));
    m.setChecked(C::CheckBox1, true);
    EXPECT_TRUE(m.enabled(C::CheckBox5));
    m.setChecked(C::CheckBox1, false);
    EXPECT_FALSE(m.enabled(C::CheckBox5));
    m.setChecked(C::CheckBox3, false);
    EXPECT_FALSE(m.enabled(C::TrackBar3));
    m.setChecked(C::CheckBox4, false);
    EXPECT_FALSE(m.enabled(C::TrackBar4));
    m.setChecked(C::CheckBox4, true);
    EXPECT_TRUE(m.enabled(C::TrackBar4));
}

TEST(WindowModel, EnabledStatesDuringAndAfterABuild)
{
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "CheckBox1 checked" : "CheckBox1 unchecked");
        WindowModel m;
        m.setChecked(C::CheckBox1, verbose);
        // Unchecked so that TrackBar3 is already disabled before the build, which makes its return
        // afterwards a visible change.
        m.setChecked(C::CheckBox3, false);
        m.DisableInputs();
        m.buildStarted(m.parameters(), false);
        for (Control c : {C::Button1, C::Button2, C::Button4, C::Button5, C::TrackBar1, C::TrackBar2, C::TrackBar3,
                          C::TrackBar4, C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4, C::CheckBox5,
                          C::CheckBox6, C::CheckBox7, C::PartBox, C::ResultButton})
            EXPECT_FALSE(m.enabled(c)) << static_cast<int>(c);
        // Button3 is the reverse of the others: enabled while a build runs and disabled once it
        // has ended.
        EXPECT_TRUE(m.enabled(C::Button3));
        EXPECT_TRUE(m.buildRunning());

        BuildEnding ending;
        ending.finished = true;
        m.buildEnded(ending, false);
        EXPECT_FALSE(m.buildRunning());
        EXPECT_FALSE(m.enabled(C::Button3));
        EXPECT_TRUE(m.enabled(C::ResultButton));
        // TrackBar3 comes back although CheckBox3 is unchecked; CheckBox5
        // only when CheckBox1 is checked.
        EXPECT_TRUE(m.enabled(C::TrackBar3));
        EXPECT_EQ(m.enabled(C::CheckBox5), verbose);
    }
}

TEST(WindowModel, ABuildTakesItsFilterStrengthsAndLeavesItsBounds)
{
    WindowModel m;
    m.setPosition(C::TrackBar3, 7); // band width 40
    // Set after the filter bar, whose rule would otherwise replace 12 with 40.
    m.setPosition(C::TrackBar2, 12);
    m.buildStarted(m.parameters(), false);
    EXPECT_EQ(m.outerFilterStrength, 7);
    BuildEnding ending;
    // The bounds arrive with the ending and stay in the model, so the next change of CheckBox2
    // gives the resolution for this track, 100.
    ending.bounds = Wider;
    m.buildEnded(ending, false);
    m.setChecked(C::CheckBox2, false);
    EXPECT_EQ(m.position(C::TrackBar1), 100);
    // Unchecking CheckBox2 runs the band-width rule as well: the outer strength is still 7, so the
    // 12 set by hand gives way to 40.
    EXPECT_EQ(m.position(C::TrackBar2), 40);
}

// ---- readouts ----

TEST(WindowModel, DeviationReadout)
{
    // The figures fit half the band's width: 20 cells of 30 millionths of a degree are 600, about
    // 67 m on the ground, and half of that is 33 m after rounding.
    const struct {
        int bandWidth, resolution;
        const char* text;
    } cases[] = {
        {20, 30, "Отклонение не более: 33 м"},  {4, 10, "Отклонение не более: 2 м"},
        {20, 50, "Отклонение не более: 56 м"},  {20, 100, "Отклонение не более: 111 м"},
        {42, 1000, "Отклонение не более: 2336 м"},
    };
    for (const auto& c : cases) {
        WindowModel m;
        m.setPosition(C::TrackBar1, c.resolution);
        m.setPosition(C::TrackBar2, c.bandWidth);
        EXPECT_EQ(m.deviationText(), c.text);
        EXPECT_EQ(m.resolutionText(), "Разрешение: " + std::to_string(c.resolution));
    }
}

// ---- the proposed output name ----

TEST(WindowModel, ProposedOutputName)
{
    const std::string save = path({"e", "out", "old.plt"});
    const std::string folder = path({"e", "out"}) + platform::PathDelimiter;
    // The folder comes from the save name and the rest from the input. Only the last extension is
    // dropped, so a.b.gpx gives POLYGON_a.b.plt. A held track gives its device number instead,
    // read as signed: 3000000000 - 4294967296 = -1294967296. With no input the name stops after
    // the prefix and gets no extension.
    const struct {
        const char* name;
        std::string open, save;
        bool held;
        std::uint32_t device;
        std::string proposed;
    } cases[] = {
        {"file", path({"d", "tracks", "a.plt"}), save, false, 0, folder + "POLYGON_a.plt"},
        {"received track", path({"d", "tracks", "a.plt"}), save, true, 1234, folder + "POLYGON_1234.plt"},
        {"device number shown signed", "", save, true, 3000000000u, folder + "POLYGON_-1294967296.plt"},
        {"save name without folder", path({"d", "a.plt"}), "old.plt", false, 0, "POLYGON_a.plt"},
        {"gpx track", path({"d", "a.b.gpx"}), save, false, 0, folder + "POLYGON_a.b.plt"},
        {"no input at all", "", save, false, 0, folder + "POLYGON_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowModel m;
        m.deviceNumber = c.device;
        EXPECT_EQ(m.proposedOutputName(c.save, c.open, c.held), c.proposed);
        // Once proposed, the name chosen last stays.
        m.outputNameProposed = true;
        // An empty result means that the view should leave the name in its dialog alone.
        EXPECT_FALSE(m.proposedOutputName(c.save, c.open, c.held).has_value());
    }
}

TEST(WindowModel, AnotherDeviceOrAnOpenedFileProposesAgain)
{
    WindowModel m;
    m.outputNameProposed = true;
    // The model's device number is 0 at first, so a track from device 0 is no change and the
    // proposal stands; 17 is a change and clears it.
    m.trackReceived(4, 0); // the device number at start
    EXPECT_TRUE(m.outputNameProposed);
    m.trackReceived(4, 17);
    EXPECT_FALSE(m.outputNameProposed);
    // The count is replaced and not added to: two tracks of 4 leave 4, not 8.
    EXPECT_EQ(m.receivedCount, 4);
    EXPECT_EQ(m.line(C::Label1).text, texts::handOverInputLine(4, 17));
    m.outputNameProposed = true;
    m.inputOpened("a.plt");
    EXPECT_FALSE(m.outputNameProposed);
    EXPECT_TRUE(m.inputChosen);
    EXPECT_EQ(m.receivedCount, 0);
    // Opening a file clears the received count but keeps the device number.
    EXPECT_EQ(m.deviceNumber, 17u);
    EXPECT_EQ(m.line(C::Label1), (StatusLine{"a.plt", LineKind::Done, true}));
}

// ---- status lines ----

TEST(WindowModel, StatusLinesKinds)
{
    WindowModel m;
    m.buildStarted(m.parameters(), false);
    // The kind is found from the text itself. This text is also replaced by the window's own
    // wording, while a file name passes through as it is and counts as done.
    m.showInputLine(texts::NoPoints);
    EXPECT_EQ(m.line(C::Label1), (StatusLine{window_texts::NoPointsInFile, LineKind::Failed, true}));
    m.showOutputLine(texts::EarlierFileKept);
    EXPECT_EQ(m.line(C::Label2).kind, LineKind::Failed);
    m.showOutputLine("out.plt");
    EXPECT_EQ(m.line(C::Label2).kind, LineKind::Done);
    m.showOuterStatus(texts::OuterOziErrors);
    EXPECT_EQ(m.line(C::Label10).kind, LineKind::Warning);
    m.showInnerStatus(texts::InnerCut);
    EXPECT_EQ(m.line(C::Label11).kind, LineKind::Failed);
    m.showInnerStatus(texts::InnerDone);
    EXPECT_EQ(m.line(C::Label11).kind, LineKind::Done);
    // The messages stay in the order they came, even where the line has moved on: Label2 and
    // Label11 show good news by now, and their earlier failures are still listed.
    const std::vector<std::string> problems{window_texts::NoPointsInFile, texts::EarlierFileKept,
                                            texts::OuterOziErrors, texts::InnerCut};
    EXPECT_EQ(m.problems(), problems);
}

TEST(WindowModel, Label9BetweenAndDuringBuilds)
{
    WindowModel m;
    // The reason is kept apart from the line that shows it, which lets it return when a build
    // starts.
    m.handOverUnavailable(window_texts::SecondWindow);
    m.showAlert(window_texts::SecondWindow);
    // Between builds a new line replaces the one shown.
    m.showAlert(window_texts::NoTrack);
    EXPECT_EQ(m.alerts(), std::vector<std::string>{window_texts::NoTrack});

    // A build starts with the reason this window takes no tracks alone.
    m.buildStarted(m.parameters(), false);
    // NoTrack was the line on show, yet it is dropped here and the kept reason comes back.
    EXPECT_EQ(m.line(C::Label9).text, window_texts::SecondWindow);
    m.showAlert("Неверные координаты в строке 9: широта 91");
    // The outer walk blanks Label9: what it showed is kept for the end.
    m.showAlert(texts::Blank);
    // A blank text does not clear the line, so the coordinates message can still be read while the
    // build goes on.
    EXPECT_EQ(m.line(C::Label9).text, "Неверные координаты в строке 9: широта 91");
    m.showOuterStatus(texts::OuterDone);

    BuildEnding ending;
    ending.finished = true;
    ending.pointCount = 5;
    ending.trackSize = "точек 5 из 1 части";
    m.buildEnded(ending, false);
    // The track's size is not shown here because a problem already holds the line. The two alerts
    // are the kept reason and the wrong coordinates.
    EXPECT_EQ(m.line(C::Label9), (StatusLine{"Неверные координаты в строке 9: широта 91", LineKind::Failed, false}));
    EXPECT_EQ(m.alerts().size(), 2u);
    EXPECT_EQ(m.progress(), 100);
}

TEST(WindowModel, AWellBuiltTrackIsToldAsAFact)
{
    WindowModel m;
    m.buildStarted(m.parameters(), false);
    BuildEnding ending;
    ending.finished = true;
    ending.pointCount = 14263;
    ending.trackSize = "точек 14263 из 6 частей";
    m.buildEnded(ending, false);
    // With no alert to show, the line gives the track's size with its first letter made a capital.
    // That letter is Cyrillic and takes two bytes in UTF-8, so changing a single char would not
    // do.
    EXPECT_EQ(m.line(C::Label9), (StatusLine{"Точек 14263 из 6 частей", LineKind::Plain, false}));
    EXPECT_TRUE(m.problems().empty());
}

TEST(WindowModel, ACancelledOuterWalkAndACutZoneAreSaid)
{
    WindowModel m;
    m.buildStarted(m.parameters(), false);
    // The outer line still says that the walk is running when the build is cancelled, so the
    // ending has to replace it.
    m.showOuterStatus(texts::OuterRunning);
    m.showInnerStatus(texts::InnerSkipped);
    BuildEnding cancelled;
    cancelled.cancelled = true;
    m.buildEnded(cancelled, false);
    EXPECT_EQ(m.line(C::Label10), (StatusLine{window_texts::OuterCancelled, LineKind::Warning, false}));
    EXPECT_EQ(m.line(C::Label11).kind, LineKind::Warning);
    // The skipped inner zone is a warning on its line but is not listed as a problem, so the kind
    // alone does not decide what goes in the list.
    EXPECT_EQ(m.problems(), std::vector<std::string>{window_texts::OuterCancelled});
    EXPECT_NE(m.progress(), 100);

    m.buildStarted(m.parameters(), false);
    BuildEnding cut;
    cut.finished = true;
    // The build counts as finished and has points, yet the step limit takes Label9 and makes it a
    // failure. The 40 is passed on into the text.
    cut.outerStepLimit = true;
    cut.outerCloseResolution = 40;
    cut.pointCount = 10;
    m.buildEnded(cut, false);
    EXPECT_EQ(m.line(C::Label9).text, window_texts::outerCut(40));
    EXPECT_EQ(m.line(C::Label9).kind, LineKind::Failed);
}

TEST(WindowModel, ThePartPickerFollowsTheFileRead)
{
    WindowModel m;
    BuildEnding ending;
    // A file of several parts shows the picker once the build has ended. The count of parts is
    // also how the model tells one file from another: 6 again keeps the choice, 5 resets it to 0.
    ending.fileParts = 6;
    m.buildStarted(m.parameters(), false);
    m.buildEnded(ending, false);
    ASSERT_TRUE(m.partsShown());
    m.partPicked(2);
    EXPECT_EQ(m.parameters().part, 2);
    // The same file again keeps the part; another count is another file.
    m.buildStarted(m.parameters(), false);
    m.buildEnded(ending, false);
    EXPECT_EQ(m.part(), 2);
    ending.fileParts = 5;
    m.buildStarted(m.parameters(), false);
    m.buildEnded(ending, false);
    EXPECT_EQ(m.part(), 0);
    // A handed-over track is one part.
    m.trackReceived(3, 1);
    // The received track hides the picker, and the parameters go back to part 0 with it.
    EXPECT_FALSE(m.partsShown());
    EXPECT_EQ(m.parameters().part, 0);
}

// ---- the settings file ----

settings_file::Stored readBack(const testing_support::TempDir& dir, const std::string& text)
{
    const std::string file = dir.write("fail.ini", text);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    // The reader takes an open file and leaves closing it to the caller.
    settings_file::Stored stored = settings_file::read(f);
    std::fclose(f);
    return stored;
}

TEST(WindowModel, SettingsComeBackAsSaved)
{
    testing_support::TempDir dir;
    const std::string folder = dir.dir() + platform::PathDelimiter;
    WindowModel saving;
    saving.setPosition(C::TrackBar3, 7);
    saving.setPosition(C::TrackBar4, 3);
    saving.setPosition(C::TrackBar2, 12); // after the filter bars: not the rule's 40
    saving.setPosition(C::TrackBar1, 240);
    // With an input chosen, the fifth line is the file's full path and not the folder of the open
    // dialog.
    saving.inputChosen = true;
    const std::string input = folder + "track.plt";
    // The two fields named "unused" must not reach the text: the open folder gives way to the
    // input path, and the save name is not stored.
    const std::string text = saving.settingsText({"unused", input, dir.dir(), "unused"});
    EXPECT_EQ(text, "240\n12\n7\n3\n" + input + "\n" + dir.dir() + "\n");

    WindowModel loading;
    Changes changes;
    const settings_file::Stored stored = readBack(dir, text);
    const DialogLocations dialogs = loading.applySettings(&stored, folder, {}, changes);
    // TrackBar2 must come back as 12. If the stored strength of 7 took effect after it, the filter
    // rule would leave 40.
    for (Control bar : {C::TrackBar1, C::TrackBar2, C::TrackBar3, C::TrackBar4})
        EXPECT_EQ(loading.position(bar), saving.position(bar));
    EXPECT_TRUE(changes.has(C::TrackBar1) && changes.has(C::Label8));
    // A stored file path comes back as its folder; the names stay.
    EXPECT_EQ(dialogs, (DialogLocations{dir.dir(), "", dir.dir(), ""}));
}

TEST(WindowModel, SettingsLinesOutOfRangeOrMissing)
{
    testing_support::TempDir dir;
    const std::string folder = dir.dir() + platform::PathDelimiter;
    {
        WindowModel m;
        Changes changes;
        // A stored resolution above the range falls back to the default 30, unlike a bar set to
        // 1001, which stops at 1000. The strength 11 and the unreadable x both give the default 2.
        const settings_file::Stored stored = readBack(dir, "2000\n3\n11\nx\n");
        m.applySettings(&stored, folder, {}, changes);
        EXPECT_EQ(m.position(C::TrackBar1), 30);
        EXPECT_EQ(m.position(C::TrackBar2), 4); // a stored 3 takes the bar's least
        EXPECT_EQ(m.position(C::TrackBar3), 2);
        EXPECT_EQ(m.position(C::TrackBar4), 2);
    }
    {
        // Lines 5 and 6 missing: the default names, built from the folder.
        WindowModel m;
        Changes changes;
        const settings_file::Stored stored = readBack(dir, "31\n");
        const DialogLocations d = m.applySettings(&stored, folder, {}, changes);
        // A stored value goes through the same rule as a bar set from code, so the odd 31 becomes
        // 32.
        EXPECT_EQ(m.position(C::TrackBar1), 32);
        EXPECT_EQ(d, (DialogLocations{folder, folder + "IN.plt", folder, folder + "POLYGON_IN.plt"}));
    }
    {
        // No file at all: the first load sees no input name yet.
        WindowModel m;
        Changes changes;
        const DialogLocations d = m.applySettings(nullptr, folder, {}, changes);
        EXPECT_EQ(d, (DialogLocations{folder, folder + "IN.plt", folder, folder + "POLYGON_"}));
        // A new model already stands at the defaults, so loading without a file moves nothing and
        // the view has nothing to redraw.
        EXPECT_FALSE(changes.any());
    }
}

} // namespace
