// The main window's parameter rules, builds, cancel and closing, on the
// offscreen platform.
#include "app/QtMainThread.h"
#include "app/ResultView.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "builder/Texts.h"
#include "platform/FileKind.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/trackgen/TrackGenerator.h"
#include "values/GroundScale.h"

#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace app_testing;
using namespace testing_support;

namespace {

// Track bar moves as (bar, position) pairs.
using Moves = QList<QPair<int, int>>;

const QString SampleTrack = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");

QString qpath(const TempDir& dir, const char* name)
{
    return QString::fromStdString(dir.path(name));
}

// Starts a build through the build button, the save dialog answering with
// output, and waits for its end.
bool buildThroughButton(TTrevantForm& form, ScriptedDialogs& dialogs, const QString& output)
{
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveOk = true;
    dialogs.saveName = output;
    form.Button1Click();
    return finished.wait(30000);
}

QList<QWidget*> inputs(const TTrevantForm& f)
{
    return {f.Button1,   f.Button2,   f.Button4,   f.Button5,   f.TrackBar1, f.TrackBar2, f.TrackBar3, f.TrackBar4,
            f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5, f.CheckBox6, f.CheckBox7, f.PartBox};
}

} // namespace

// Records every status line the build sends, per label, and can press
// Cancel at the moment the outer zone analysis is announced.
class RecordingForm : public TTrevantForm {
public:
    using TTrevantForm::TTrevantForm;
    bool cancelAtOuterStatus = false;
    std::map<QString, QString> last; // label name -> last text sent to it

    void showInputLine(const std::string& t) override
    {
        record("Label1", t);
        TTrevantForm::showInputLine(t);
    }
    void showOutputLine(const std::string& t) override
    {
        record("Label2", t);
        TTrevantForm::showOutputLine(t);
    }
    std::vector<QString> alerts; // every text sent to Label9
    void showAlert(const std::string& t) override
    {
        record("Label9", t);
        alerts.push_back(QString::fromStdString(t));
        TTrevantForm::showAlert(t);
    }
    void showInnerStatus(const std::string& t) override
    {
        record("Label11", t);
        TTrevantForm::showInnerStatus(t);
    }
    void showOuterStatus(const std::string& t) override
    {
        record("Label10", t);
        if (cancelAtOuterStatus && Button3->isEnabled())
            Button3->click();
        TTrevantForm::showOuterStatus(t);
    }

private:
    void record(const char* label, const std::string& text) { last[QString::fromLatin1(label)] = QString::fromStdString(text); }
};

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // The window's thread as workers reach it: calls run there, in order,
    // and a worker that never stops calling does not keep the window from
    // its own events (painting, the cancel button).
    void workersCallsRunOnTheWindowsThreadInOrder();
    void floodingWorkersLeaveTheWindowItsEvents();

    void trackBarsKeepEvenPositions_data();
    void trackBarsKeepEvenPositions();
    void arrowKeysMoveBothWays_data();
    void arrowKeysMoveBothWays();
    void deviationReadout_data();
    void deviationReadout();
    void deviationReadoutEqualsDoubleFormulaAtEveryPosition();
    void bandWidthRule_data();
    void bandWidthRule();
    void resolutionRule_data();
    void resolutionRule();
    void checkBox2ClickRefreshesReadoutsAlsoAtThirty();
    void defaultSettingsButton();
    void checkBoxesEnableTheirControls();
    void buildingStateAndBackToIdle_data();
    void buildingStateAndBackToIdle();
    void proposedOutputName_data();
    void proposedOutputName();
    void flagsThroughOpenBuildCancelAndRebuild();
    void openFileShortensNameToLabelWidth_data();
    void openFileShortensNameToLabelWidth();
    void openFileReleasesReceivedTrack();
    void openFileCancelChangesNothing();
    void cancelDuringBuildShowsWhatTheWorkerWrote();
    void countLineThatDisagreesIsShownInLabel9();
    void noTrackAsksForATrack();
    void outerZoneCutSaysWhatHelps();
    void statusLinesBelongToTheBuild();
    void failuresAreNeverGreen_data();
    void failuresAreNeverGreen();
    void finishedBuildFillsTheBar();
    void closingDuringBuildWaitsForTheWorker();
    void destroyingDuringBuildIsSafe();
    void sameBytesAsCommandLine_data();
    void sameBytesAsCommandLine();
    void onePartOfSeveralBuildsLikeTheCommandLine();
    void captionsShowWholeAndDoNotOverlap();
    void saveOverTheInputTrackIsRefused();
    void ownRedLinesFitLabel9();
    void pipeAsInputOrOutputEndsTheBuildAtOnce_data();
    void pipeAsInputOrOutputEndsTheBuildAtOnce();
};

void WindowTest::init()
{
    // As at program start: no settings file.
    removeSettings();
}

void WindowTest::cleanup()
{
    removeSettings();
}

void WindowTest::trackBarsKeepEvenPositions_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<int>("position");
    QTest::newRow("TrackBar1 31") << 1 << 31 << 32;
    QTest::newRow("TrackBar1 999") << 1 << 999 << 1000;
    QTest::newRow("TrackBar1 past its end") << 1 << 1001 << 1000;
    QTest::newRow("TrackBar1 11") << 1 << 11 << 12;
    QTest::newRow("TrackBar2 5") << 2 << 5 << 6;
    QTest::newRow("TrackBar2 41") << 2 << 41 << 42;
    QTest::newRow("TrackBar2 below its start") << 2 << 3 << 4;
}

void WindowTest::trackBarsKeepEvenPositions()
{
    QFETCH(int, bar);
    QFETCH(int, moveTo);
    QFETCH(int, position);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    QSlider* slider = bar == 1 ? form.TrackBar1 : form.TrackBar2;
    slider->setValue(moveTo);
    QCOMPARE(slider->value(), position);
    const int resolution = form.TrackBar1->value();
    QCOMPARE(form.Label7->text(), QStringLiteral("Разрешение: %1").arg(resolution));
    QCOMPARE(form.Label8->text(), QString::fromStdString(DeviationText(form.TrackBar2->value(), resolution)));
}

void WindowTest::arrowKeysMoveBothWays_data()
{
    // An arrow key moves by one; the odd position it lands on goes on the
    // way the key went (from code, an odd position still goes up).
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("resolution down") << 1 << 32 << int(Qt::Key_Left) << 30;
    QTest::newRow("resolution up") << 1 << 32 << int(Qt::Key_Right) << 34;
    QTest::newRow("resolution at its floor") << 1 << 10 << int(Qt::Key_Left) << 10;
    QTest::newRow("band width down") << 2 << 20 << int(Qt::Key_Left) << 18;
    QTest::newRow("band width up") << 2 << 20 << int(Qt::Key_Right) << 22;
    QTest::newRow("resolution a page down") << 1 << 230 << int(Qt::Key_PageDown) << 130;
}

void WindowTest::arrowKeysMoveBothWays()
{
    QFETCH(int, bar);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    QSlider* slider = bar == 1 ? form.TrackBar1 : form.TrackBar2;
    slider->setValue(from);
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(slider->value(), to);
    if (bar == 1)
        QCOMPARE(form.Label7->text(), QString::fromStdString(ResolutionText(to)));
    slider->setValue(from + 1); // from code
    QCOMPARE(slider->value(), from + 2);
}

void WindowTest::deviationReadout_data()
{
    QTest::addColumn<int>("bandWidth");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("metres");
    QTest::newRow("20 x 30, the designer's caption") << 20 << 30 << QStringLiteral("Отклонение не более: 33 м") << 33.378;
    QTest::newRow("4 x 10") << 4 << 10 << QStringLiteral("Отклонение не более: 2 м") << 2.225;
    QTest::newRow("20 x 50") << 20 << 50 << QStringLiteral("Отклонение не более: 56 м") << 55.630;
    QTest::newRow("20 x 100") << 20 << 100 << QStringLiteral("Отклонение не более: 111 м") << 111.260;
    QTest::newRow("42 x 1000") << 42 << 1000 << QStringLiteral("Отклонение не более: 2336 м") << 2336.473;
}

void WindowTest::deviationReadout()
{
    QFETCH(int, bandWidth);
    QFETCH(int, resolution);
    QFETCH(QString, text);
    QFETCH(double, metres);
    QVERIFY(std::fabs(ground::permittedDeviation(bandWidth, resolution) - metres) < 0.001);

    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    // Moved away and back, so that the readout is set by the handlers.
    form.TrackBar1->setValue(resolution == 500 ? 600 : 500);
    form.TrackBar2->setValue(bandWidth == 30 ? 32 : 30);
    form.TrackBar1->setValue(resolution);
    form.TrackBar2->setValue(bandWidth);
    QCOMPARE(form.Label8->text(), text);
}

void WindowTest::deviationReadoutEqualsDoubleFormulaAtEveryPosition()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    int checked = 0;
    for (int w = 4; w <= 42; w += 2) {
        form.TrackBar2->setValue(w);
        for (int r = 10; r <= 1000; r += 2) {
            form.TrackBar1->setValue(r);
            const double exact = w * r * 5e-7 * 3.14 / 180 * 6.378e6;
            const QString expected = QStringLiteral("Отклонение не более: %1 м").arg(std::llround(exact));
            if (form.Label8->text() != expected)
                QFAIL(qPrintable(QStringLiteral("W %1, R %2: %3, formula %4").arg(w).arg(r).arg(form.Label8->text()).arg(exact, 0, 'f', 6)));
            ++checked;
        }
    }
    QCOMPARE(checked, 20 * 496);
}

void WindowTest::bandWidthRule_data()
{
    // Moves as (bar, position) pairs, made in order on a fresh window.
    QTest::addColumn<Moves>("moves");
    QTest::addColumn<int>("bandWidth");
    QTest::newRow("outer 5") << Moves{{3, 5}} << 30;
    QTest::newRow("outer 7") << Moves{{3, 7}} << 40;
    QTest::newRow("outer 7, back to 4") << Moves{{3, 7}, {3, 4}} << 20;
    QTest::newRow("inner 6 decides") << Moves{{3, 1}, {4, 6}} << 30;
    QTest::newRow("larger of the two") << Moves{{4, 10}, {3, 5}} << 40;
}

void WindowTest::bandWidthRule()
{
    QFETCH(Moves, moves);
    QFETCH(int, bandWidth);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    for (const auto& [bar, position] : moves)
        (bar == 3 ? form.TrackBar3 : form.TrackBar4)->setValue(position);
    QCOMPARE(form.TrackBar2->value(), bandWidth);
    QCOMPARE(form.outerFilterStrength, form.TrackBar3->value());
    QCOMPARE(form.innerFilterStrength, form.TrackBar4->value());
    QCOMPARE(form.Label8->text(), QString::fromStdString(DeviationText(bandWidth, form.TrackBar1->value())));
}

void WindowTest::resolutionRule_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("spanX");
    QTest::addColumn<int>("spanY");
    QTest::addColumn<int>("resolution");
    const struct {
        const char* name;
        int spanX, spanY, resolution;
    } spans[] = {
        {"before any build", 0, 0, 30},
        {"span 200000 is not above", 200000, 0, 30},
        {"longitude span 250000", 250000, 1000, 50},
        {"latitude span 250000", 1000, 250000, 50},
        {"span 300000 is not above", 300000, 0, 50},
        {"longitude span 300001", 300001, 0, 100},
        {"latitude span 400000", 0, 400000, 100},
    };
    for (const char* trigger : {"CheckBox2 unchecked", "CheckBox2 checked", "Button2"})
        for (const auto& s : spans)
            QTest::addRow("%s, %s", trigger, s.name) << QString::fromLatin1(trigger) << s.spanX << s.spanY << s.resolution;
}

void WindowTest::resolutionRule()
{
    QFETCH(QString, trigger);
    QFETCH(int, spanX);
    QFETCH(int, spanY);
    QFETCH(int, resolution);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    // The bounds as the last build of this run left them.
    form.trackBounds = TrackBounds{37000000, 37000000 + spanX, 55000000, 55000000 + spanY};
    form.TrackBar1->setValue(600);
    form.TrackBar2->setValue(36);
    if (trigger == QLatin1String("CheckBox2 unchecked"))
        form.CheckBox2->setChecked(false);
    else if (trigger == QLatin1String("CheckBox2 checked")) {
        form.CheckBox2->blockSignals(true);
        form.CheckBox2->setChecked(false);
        form.CheckBox2->blockSignals(false);
        form.CheckBox2->setChecked(true);
    } else
        form.Button2->click();
    QCOMPARE(form.TrackBar1->value(), resolution);
    QCOMPARE(form.TrackBar2->value(), 20);
    QCOMPARE(form.TrackBar3->value(), 2);
    QCOMPARE(form.TrackBar4->value(), 2);
    QCOMPARE(form.Label7->text(), QStringLiteral("Разрешение: %1").arg(resolution));
    QCOMPARE(form.Label8->text(), QString::fromStdString(DeviationText(20, resolution)));
}

void WindowTest::checkBox2ClickRefreshesReadoutsAlsoAtThirty()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    QCOMPARE(form.TrackBar1->value(), 30);
    form.Label7->setText(QStringLiteral("stale"));
    form.Label8->setText(QStringLiteral("stale"));
    form.CheckBox2->setChecked(false);
    QCOMPARE(form.Label7->text(), QStringLiteral("Разрешение: 30"));
    QCOMPARE(form.Label8->text(), QStringLiteral("Отклонение не более: 33 м"));
}

void WindowTest::defaultSettingsButton()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.trackBounds = TrackBounds{0, 250000, 0, 0};
    form.CheckBox1->setChecked(true);
    form.CheckBox2->setChecked(false);
    form.CheckBox3->setChecked(false);
    form.CheckBox4->setChecked(false);
    form.CheckBox5->setChecked(false);
    form.CheckBox6->setChecked(false);
    form.CheckBox7->setChecked(true);
    form.TrackBar3->setValue(9);
    form.TrackBar4->setValue(6);
    form.TrackBar2->setValue(12);
    form.TrackBar1->setValue(400);
    // Written at once, with the positions the button restores.
    QVERIFY(!settingsExist());
    const QString openFolder = form.OpenDialog1.initialDir;
    const QString saveFolder = form.SaveDialog1.initialDir;

    form.Button2->click();

    QCOMPARE(form.TrackBar1->value(), 50);
    QCOMPARE(form.TrackBar2->value(), 20);
    QCOMPARE(form.TrackBar3->value(), 2);
    QCOMPARE(form.TrackBar4->value(), 2);
    QCOMPARE(form.outerFilterStrength, 2);
    QCOMPARE(form.innerFilterStrength, 2);
    QCOMPARE(readSettings(), QStringLiteral("50\n20\n2\n2\n%1\n%2\n").arg(openFolder, saveFolder).toUtf8());
    QVERIFY(!form.CheckBox1->isChecked());
    for (QCheckBox* box : {form.CheckBox2, form.CheckBox3, form.CheckBox4, form.CheckBox5, form.CheckBox6})
        QVERIFY2(box->isChecked(), qPrintable(box->text()));
    QVERIFY(!form.CheckBox7->isChecked());
    QVERIFY(!form.CheckBox5->isEnabled()); // follows CheckBox1
    QVERIFY(form.TrackBar3->isEnabled());
    QVERIFY(form.TrackBar4->isEnabled());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(form.Button2->isEnabled());
}

void WindowTest::checkBoxesEnableTheirControls()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    QVERIFY(!form.CheckBox5->isEnabled());
    form.CheckBox1->setChecked(true);
    QVERIFY(form.CheckBox5->isEnabled());
    form.CheckBox1->setChecked(false);
    QVERIFY(!form.CheckBox5->isEnabled());

    form.CheckBox3->setChecked(false);
    QVERIFY(!form.TrackBar3->isEnabled());
    form.CheckBox4->setChecked(false);
    QVERIFY(!form.TrackBar4->isEnabled());
    form.CheckBox3->setChecked(true);
    QVERIFY(form.TrackBar3->isEnabled());
    QVERIFY(!form.TrackBar4->isEnabled());
}

void WindowTest::buildingStateAndBackToIdle_data()
{
    QTest::addColumn<bool>("additionalInfo");
    QTest::newRow("CheckBox1 unchecked") << false;
    QTest::newRow("CheckBox1 checked") << true;
}

void WindowTest::buildingStateAndBackToIdle()
{
    QFETCH(bool, additionalInfo);
    TempDir dir;
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = SampleTrack;
    form.CheckBox1->setChecked(additionalInfo);
    form.CheckBox3->setChecked(false);
    form.CheckBox4->setChecked(false);

    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = qpath(dir, "out.plt");
    form.Button1Click();
    for (QWidget* w : inputs(form))
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(form.Button3->isEnabled());

    QVERIFY(finished.wait(30000));
    QVERIFY(!form.Button3->isEnabled());
    for (QWidget* w : inputs(form))
        if (w != form.CheckBox5)
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    // The filter bars come back whatever their check boxes say.
    QVERIFY(form.TrackBar3->isEnabled());
    QVERIFY(form.TrackBar4->isEnabled());
    QCOMPARE(form.CheckBox5->isEnabled(), additionalInfo);
}

void WindowTest::proposedOutputName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("saveName");
    QTest::addColumn<bool>("received");
    QTest::addColumn<quint32>("device");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("file") << "/d/tracks/a.plt" << "/e/out/old.plt" << false << 0u << "/e/out/POLYGON_a.plt";
    QTest::newRow("received track") << "/d/tracks/a.plt" << "/e/out/old.plt" << true << 1234u << "/e/out/POLYGON_1234.plt";
    QTest::newRow("device number shown signed") << "/d/tracks/a.plt" << "/e/out/old.plt" << true << 3000000000u
                                                << "/e/out/POLYGON_-1294967296.plt";
    QTest::newRow("save name without folder") << "/d/tracks/a.plt" << "old.plt" << false << 0u << "POLYGON_a.plt";
    // Nothing opened, nothing handed over: no name is proposed, no build
    // asked for (noTrackAsksForATrack).
    QTest::newRow("received track, no input name") << "" << "/e/out/" << true << 17u << "/e/out/POLYGON_17.plt";
    // A PLT file is never proposed under a GIS format's name.
    QTest::newRow("gpx track") << "/d/tracks/a.b.gpx" << "/e/out/old.plt" << false << 0u << "/e/out/POLYGON_a.b.plt";
}

void WindowTest::proposedOutputName()
{
    QFETCH(QString, input);
    QFETCH(QString, saveName);
    QFETCH(bool, received);
    QFETCH(quint32, device);
    QFETCH(QString, proposed);
    ScriptedDialogs dialogs;
    dialogs.saveOk = false;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = input;
    form.SaveDialog1.fileName = saveName;
    if (received) {
        form.receivedTrack = std::make_shared<ReceivedBlock>();
        form.deviceNumber = device;
    }
    form.Button1Click();
    QCOMPARE(dialogs.saveOffered, QStringList{proposed});
    // Cancel: no build, Idle again, and the name is proposed anew next time.
    QVERIFY(!form.buildRunning());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.Button3->isEnabled());
    QVERIFY(!form.outputNameProposed);
    QCOMPARE(form.SaveDialog1.fileName, proposed);
}

void WindowTest::flagsThroughOpenBuildCancelAndRebuild()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    auto flags = [&] {
        return QList<bool>{form.outputNameProposed, form.inputChosen, form.outputChosen};
    };
    QCOMPARE(flags(), (QList<bool>{false, false, false}));

    dialogs.openName = SampleTrack;
    form.Button5Click();
    QCOMPARE(flags(), (QList<bool>{false, true, false}));

    // Cancelled save dialog: nothing changes, and the next click proposes
    // again, from the save dialog's folder as it then stands.
    dialogs.saveOk = false;
    form.SaveDialog1.fileName = qpath(dir, "first/x.plt");
    form.Button1Click();
    QCOMPARE(flags(), (QList<bool>{false, true, false}));
    form.SaveDialog1.fileName = qpath(dir, "x.plt");
    dialogs.saveName = qpath(dir, "chosen.plt");
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "chosen.plt")));
    QCOMPARE(dialogs.saveOffered,
             (QStringList{qpath(dir, "first/POLYGON_sample.plt"), qpath(dir, "POLYGON_sample.plt")}));
    QCOMPARE(flags(), (QList<bool>{true, true, true}));
    QVERIFY(fileExists(dir.path("chosen.plt")));

    // A second build without opening again keeps the name chosen last time.
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "chosen.plt")));
    QCOMPARE(dialogs.saveOffered.last(), qpath(dir, "chosen.plt"));
    QCOMPARE(flags(), (QList<bool>{true, true, true}));

    // Opening a file asks for a fresh proposal; the output stays chosen.
    form.Button5Click();
    QCOMPARE(flags(), (QList<bool>{false, true, true}));
}

void WindowTest::openFileShortensNameToLabelWidth_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short name stays whole") << "/home/d/tracks/a.plt" << true;
    QString deep = QStringLiteral("/home");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("/папка_%1").arg(i);
    QTest::newRow("deep folder") << deep + QStringLiteral("/маршрут.plt") << false;
    QTest::newRow("only the name is left") << QStringLiteral("/a/") + QString(120, QLatin1Char('x')) + ".plt" << false;
}

void WindowTest::openFileShortensNameToLabelWidth()
{
    QFETCH(QString, name);
    QFETCH(bool, whole);
    ScriptedDialogs dialogs;
    dialogs.openName = name;
    TTrevantForm form({}, &dialogs);
    form.Button5Click();
    const QString shown = form.Label1->text();
    QVERIFY(QFontMetrics(form.Label1->font()).horizontalAdvance(shown) <= 500 || !shown.contains('/'));
    if (whole) {
        QCOMPARE(shown, name);
        return;
    }
    QVERIFY(shown != name);
    const QString fileName = name.mid(name.lastIndexOf('/') + 1);
    QVERIFY(shown.endsWith(fileName));
    if (shown != fileName) {
        QVERIFY(shown.startsWith(QStringLiteral("/.../")));
        QVERIFY(name.endsWith(shown.mid(4)));
    }
    QCOMPARE(form.Label1->width(), form.Label1->sizeHint().width()); // the label sizes itself
}

void WindowTest::openFileReleasesReceivedTrack()
{
    ScriptedDialogs dialogs;
    dialogs.openName = SampleTrack;
    TTrevantForm form({}, &dialogs);
    form.receivedTrack = std::make_shared<ReceivedBlock>();
    form.receivedCount = 3;
    form.deviceNumber = 17;
    form.outputNameProposed = true;
    form.Button5Click();
    QVERIFY(!form.receivedTrack);
    QCOMPARE(form.receivedCount, 0);
    QCOMPARE(form.deviceNumber, 17u);
    QCOMPARE(form.OpenDialog1.fileName, SampleTrack);
    QVERIFY(!form.outputNameProposed);
}

void WindowTest::openFileCancelChangesNothing()
{
    ScriptedDialogs dialogs;
    dialogs.openOk = false;
    TTrevantForm form({}, &dialogs);
    form.receivedTrack = std::make_shared<ReceivedBlock>();
    form.outputNameProposed = true;
    const QString before = form.OpenDialog1.fileName;
    form.Button5Click();
    QCOMPARE(dialogs.openShown, 1);
    QVERIFY(form.receivedTrack);
    QVERIFY(form.outputNameProposed);
    QVERIFY(!form.inputChosen);
    QCOMPARE(form.OpenDialog1.fileName, before);
    QCOMPARE(form.Label1->text(), QStringLiteral("Файл не открыт"));
}

void WindowTest::cancelDuringBuildShowsWhatTheWorkerWrote()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    RecordingForm form({}, &dialogs);
    form.OpenDialog1.fileName = SampleTrack;
    form.cancelAtOuterStatus = true;
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "out.plt")));

    // Idle again, the labels holding the last line the worker sent to each.
    QVERIFY(!form.Button3->isEnabled());
    QVERIFY(form.Button1->isEnabled());
    // Cancelled as the outer walk began: its line says so, not "running".
    QCOMPARE(form.last["Label10"], QString::fromUtf8(texts::OuterRunning));
    QCOMPARE(form.Label10->text(), QString::fromUtf8(window_texts::OuterCancelled));
    QVERIFY(form.Label10->palette().color(QPalette::WindowText) != QColor(0, 128, 0));
    QCOMPARE(form.Label11->text(), form.last["Label11"]);
    QCOMPARE(form.Label2->text(), form.last["Label2"]);
    QVERIFY(QStringList({texts::InnerCut, texts::InnerSkipped}).contains(form.Label11->text()));
    QVERIFY(form.Label11->palette().color(QPalette::WindowText) != QColor(0, 128, 0));
    QVERIFY(fileExists(dir.path("out.plt"))); // never deleted
}

void WindowTest::countLineThatDisagreesIsShownInLabel9()
{
    // Written with 0 on the count line, as a common converter writes it:
    // every point is built, and Label9 says so in a few words.
    TempDir dir;
    std::string track = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                        "0,2,255,Converted,0,0,2,8421376\r\n0\r\n";
    for (int i = 0; i < 12; ++i)
        track += "  55.7" + std::to_string(10 + i) + "000,  37.600000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n";
    const std::string input = dir.write("converted.plt", track);
    ScriptedDialogs dialogs;
    RecordingForm form({}, &dialogs);
    form.OpenDialog1.fileName = QString::fromStdString(input);
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "out.plt")));
    const QString alert = QString::fromStdString(texts::pointCountDiffers(12, "0"));
    QVERIFY(std::find(form.alerts.begin(), form.alerts.end(), alert) != form.alerts.end());
    // The outer walk blanked Label9 after it; the window keeps it in view to
    // the end, and the result view repeats it.
    QVERIFY(std::find(form.alerts.begin(), form.alerts.end(), QString::fromUtf8(texts::Blank)) != form.alerts.end());
    QCOMPARE(form.Label9->text(), alert);
    QVERIFY(form.Label9->toolTip().contains(alert));
    QVERIFY(form.resultView() && form.resultView()->statusLabel->text().contains(alert));
    // The text fits Label9's room in the window, up to its right edge.
    form.showAlert(alert.toStdString());
    QVERIFY2(form.Label9->geometry().right() < form.width(), qPrintable(QString::number(form.Label9->width())));
}

void WindowTest::outerZoneCutSaysWhatHelps()
{
    // A road of about 340 km over 1.2 degrees: at resolution 30 its outline
    // is longer than the outer walk's step limit.
    TempDir dir;
    const std::string road = dir.path("road.plt");
    QVERIFY(trackgen::writePlt(
        road,
        trackgen::generateTrack({.kind = trackgen::TrackKind::Road, .pointCount = 3000, .spanDegrees = 1.2, .seed = 1}),
        "Long road"));
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = QString::fromStdString(road);
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "out.plt")));
    // Label9 says so in its short form with the resolution that helps; the
    // tooltip and the result view say it whole.
    const QRegularExpressionMatch advice =
        QRegularExpression(QStringLiteral("^%1(\\d+)$").arg(QString::fromUtf8(window_texts::OuterCutShort)))
            .match(form.Label9->text());
    QVERIFY2(advice.hasMatch(), qPrintable(form.Label9->text()));
    const int resolution = advice.captured(1).toInt();
    QVERIFY(resolution > 30);
    const QString whole = QString::fromStdString(window_texts::outerCut(resolution));
    QVERIFY(form.Label9->toolTip().split('\n').contains(whole));
    QVERIFY2(form.resultView()->statusLabel->text().contains(whole), qPrintable(form.resultView()->statusLabel->text()));
    QCOMPARE(form.ProgressBar1->value(), 100); // it ran to its end

    // The advice holds: at that resolution the zone closes.
    form.TrackBar1->setValue(resolution);
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "out.plt")));
    QVERIFY(form.resultView()->result()->finished().succeeded);
    QVERIFY(!form.Label9->toolTip().contains(QString::fromUtf8(window_texts::OuterCut)));
}

void WindowTest::noTrackAsksForATrack()
{
    // Nothing opened (a settings file with a fifth line leaves the open
    // dialog without a name) and nothing handed over: the window says that a
    // track is needed, shows no save dialog and starts nothing.
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName.clear();
    form.Button1Click();
    QCOMPARE(dialogs.saveShown, 0);
    QVERIFY(!form.buildRunning());
    QVERIFY(form.Button1->isEnabled());
    QCOMPARE(form.Label9->toolTip(), QString::fromUtf8(window_texts::NoTrack));
    QCOMPARE(form.Label9->text(), QString::fromUtf8(window_texts::NoTrackShort));
    QVERIFY(!form.resultView());
}

void WindowTest::statusLinesBelongToTheBuild()
{
    // A build of a converter's track (count line 0) that goes well, then one
    // of a file that holds no track: the second shows nothing of the first.
    TempDir dir;
    std::string track = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                        "0,2,255,Converted,0,0,2,8421376\r\n0\r\n";
    for (int i = 0; i < 12; ++i)
        track += "  55.7" + std::to_string(10 + i) + "000,  37.600000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n";
    const QString converted = QString::fromStdString(dir.write("converted.plt", track));
    const QString noTrack = QString::fromStdString(dir.write("notes.plt", "just some notes\r\n"));
    ScriptedDialogs dialogs;
    RecordingForm form({}, &dialogs);
    form.OpenDialog1.fileName = converted;
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "first.plt")));
    QCOMPARE(form.Label10->text(), QString::fromUtf8(texts::OuterDone));
    QCOMPARE(form.Label11->text(), QString::fromUtf8(texts::InnerDone));
    QVERIFY(!form.Label9->text().isEmpty());

    // While the next build starts, before its first status line.
    form.OpenDialog1.fileName = noTrack;
    form.outputNameProposed = false;
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = qpath(dir, "second.plt");
    form.Button1Click();
    QVERIFY(form.Label9->text().isEmpty());
    QVERIFY(form.Label9->toolTip().isEmpty());
    QVERIFY(form.Label10->text().isEmpty());
    QVERIFY(form.Label11->text().isEmpty());
    QCOMPARE(form.ProgressBar1->value(), 0);
    QVERIFY(finished.wait(30000));
    QVERIFY(form.Label9->toolTip().isEmpty());
    QVERIFY(form.Label10->text().isEmpty());
    QVERIFY(form.Label11->text().isEmpty());
    QCOMPARE(form.Label1->text(), QString::fromUtf8(window_texts::NoPointsInFile));
    QVERIFY(form.resultView() && form.resultView()->statusLabel->text().contains(
                                     QString::fromUtf8(window_texts::NoPointsInFile)));
}

void WindowTest::failuresAreNeverGreen_data()
{
    // Which label tells of the failure, and what it says.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output"); // what stands at out.plt before the build
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("no such input") << QStringLiteral("missing.plt") << QString() << QStringLiteral("Label1")
                                   << QString::fromUtf8(texts::InputNotOpened);
    QTest::newRow("no points") << QStringLiteral("empty.plt") << QString() << QStringLiteral("Label1")
                               << QString::fromUtf8(window_texts::NoPointsInFile);
    QTest::newRow("earlier file kept") << QStringLiteral("empty.plt") << QStringLiteral("file")
                                       << QStringLiteral("Label2") << QString::fromUtf8(texts::EarlierFileKept);
    QTest::newRow("output not created") << QStringLiteral("empty.plt") << QStringLiteral("folder")
                                        << QStringLiteral("Label2")
                                        << QString::fromStdString(texts::outputNotCreated("out.plt", "это папка"));
}

void WindowTest::failuresAreNeverGreen()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, label);
    QFETCH(QString, text);
    TempDir dir;
    dir.write("empty.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                           "Reserved 3\r\n0,2,255,Empty,0,0,2,8421376\r\n0\r\n");
    if (output == QStringLiteral("file"))
        dir.write("out.plt", "earlier\r\n");
    else if (output == QStringLiteral("folder"))
        std::filesystem::create_directory(dir.path("out.plt"));
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = qpath(dir, input.toUtf8().constData());
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "out.plt")));
    const QLabel* shown = form.findChild<QLabel*>(label);
    QVERIFY(shown);
    QCOMPARE(shown->text(), text);
    QCOMPARE(shown->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Nothing else of the window calls it a success.
    QCOMPARE(form.ProgressBar1->value(), 0);
    QVERIFY(form.Label10->text().isEmpty());
    // A new file chosen is shown in green again.
    dialogs.openName = qpath(dir, "other.plt");
    form.Button5Click();
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

void WindowTest::finishedBuildFillsTheBar()
{
    // Without inner zones nothing moves the bar during the build; a build
    // that finished reads 100 % all the same.
    TempDir dir;
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = SampleTrack;
    form.CheckBox2->setChecked(false);
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "out.plt")));
    QCOMPARE(form.ProgressBar1->value(), 100);
    QCOMPARE(form.Label10->text(), QString::fromUtf8(texts::OuterDone));
}

void WindowTest::closingDuringBuildWaitsForTheWorker()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = SampleTrack;
    dialogs.saveName = qpath(dir, "out.plt");
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    form.Button1Click();
    QVERIFY(form.buildRunning());
    form.receivedTrack = std::make_shared<ReceivedBlock>(); // handed over meanwhile

    // The job cannot have ended yet: its first status call waits for this
    // thread. Closing must serve it, wait for the end, then save.
    QVERIFY(form.close());
    QVERIFY(!form.buildRunning());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!form.receivedTrack);
    QCOMPARE(form.receivedCount, 0);
    QVERIFY(settingsExist());
    QVERIFY(fileExists(dir.path("out.plt")));
}

void WindowTest::destroyingDuringBuildIsSafe()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    {
        TTrevantForm form(QStringList{SampleTrack, qpath(dir, "out.plt")}, &dialogs);
        QVERIFY(form.buildRunning());
    }
    // Whatever the job still posts must find nothing to call into.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(fileExists(dir.path("out.plt")));
    QVERIFY(!settingsExist()); // only closing saves
}

void WindowTest::sameBytesAsCommandLine_data()
{
    // Window settings as: resolution, outer and inner strength (their band
    // width rule decides TrackBar2), then the band width itself; check boxes
    // verbose, inner, outer filter, inner filter, curvature, outer, close.
    QTest::addColumn<QList<int>>("bars");
    QTest::addColumn<QList<bool>>("boxes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("track");
    QTest::newRow("designer defaults") << QList<int>{30, 2, 2, 20}
                                       << QList<bool>{false, true, true, true, true, true, false} << QStringList{}
                                       << SampleTrack;
#ifdef KORDAVA_FORMATS_DATA
    // Read through the GDAL module, in the window as on the command line.
    QTest::newRow("GPX track") << QList<int>{30, 2, 2, 20} << QList<bool>{false, true, true, true, true, true, false}
                               << QStringList{} << QStringLiteral(KORDAVA_FORMATS_DATA "/sample.gpx");
#endif
    QTest::newRow("coarse, strong filters, closed track")
        << QList<int>{100, 5, 3, 30} << QList<bool>{false, true, true, true, true, true, true}
        << QStringList{"--resolution", "100", "--band-width", "30", "--outer-filter", "5", "--inner-filter", "3",
                       "--close"}
        << SampleTrack;
    QTest::newRow("verbose, unfiltered, no curvature, no inner")
        << QList<int>{50, 2, 2, 12} << QList<bool>{true, false, false, false, false, true, false}
        << QStringList{"--resolution", "50", "--band-width", "12", "--verbose", "--no-inner", "--no-outer-filter",
                       "--no-inner-filter", "--no-curvature"}
        << SampleTrack;
    QTest::newRow("inner zones only") << QList<int>{40, 2, 7, 40}
                                      << QList<bool>{false, true, true, true, true, false, false}
                                      << QStringList{"--resolution", "40", "--band-width", "40", "--inner-filter", "7",
                                                     "--no-outer"}
                                      << SampleTrack;
}

void WindowTest::sameBytesAsCommandLine()
{
    QFETCH(QList<int>, bars);
    QFETCH(QList<bool>, boxes);
    QFETCH(QStringList, options);
    QFETCH(QString, track);
    TempDir dir;

    QProcess cli;
    cli.start(QStringLiteral(KORDAVA_CLI_PATH), options + QStringList{track, qpath(dir, "cli.plt")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);

    ScriptedDialogs dialogs;
    dialogs.openName = track;
    TTrevantForm form({}, &dialogs);
    QCheckBox* order[] = {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4,
                          form.CheckBox5, form.CheckBox6, form.CheckBox7};
    for (int i = 0; i < 7; ++i)
        order[i]->setChecked(boxes[i]);
    form.TrackBar3->setValue(bars[1]);
    form.TrackBar4->setValue(bars[2]);
    form.TrackBar2->setValue(bars[3]);
    form.TrackBar1->setValue(bars[0]);
    form.Button5Click();
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "window.plt")));

    const std::string windowBytes = readFile(dir.path("window.plt"));
    QVERIFY(!windowBytes.empty());
    QVERIFY(windowBytes == readFile(dir.path("cli.plt")));
}

// Two tracks some 900 km apart, as a logger writes two days: too large a
// raster to build together, but the window says the gap and the track's
// size, offers the parts once a build has read the file, and builds the part
// picked with the bytes of --part.
void WindowTest::onePartOfSeveralBuildsLikeTheCommandLine()
{
#ifndef KORDAVA_FORMATS_DATA
    QSKIP("built without GDAL");
#else
    TempDir dir;
    const QString days = QString::fromStdString(dir.write(
        "days.gpx", R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)"
                    R"(<trk><trkseg><trkpt lat="55.1" lon="37.1"/><trkpt lat="55.1005" lon="37.1005"/></trkseg></trk>)"
                    R"(<trk><trkseg><trkpt lat="58.1" lon="49.1"/><trkpt lat="58.1005" lon="49.1005"/>)"
                    R"(<trkpt lat="58.101" lon="49.101"/></trkseg></trk></gpx>)"));
    QProcess cli;
    cli.start(QStringLiteral(KORDAVA_CLI_PATH), {QStringLiteral("--part"), QStringLiteral("2"), days, qpath(dir, "cli.plt")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    ScriptedDialogs dialogs;
    dialogs.openName = days;
    TTrevantForm form({}, &dialogs);
    QVERIFY(form.PartBox->isHidden());
    form.Button5Click();
    QVERIFY(form.PartBox->isHidden()); // its parts are not known before a build reads it
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "all.plt")));
    QCOMPARE(form.Label9->text(), QString::fromUtf8(window_texts::RasterTooLargeShort));
    const QRegularExpression gap(QStringLiteral("^Разрыв \\d+ км между частями 1 и 2$"));
    QVERIFY2(!form.Label9->toolTip().split('\n').filter(gap).isEmpty(), qPrintable(form.Label9->toolTip()));
    QVERIFY(!form.resultView()->statusLabel->text().split('\n').filter(gap).isEmpty());
    const auto trackLine = [](const std::string& size) { return QString::fromUtf8(window_texts::TrackFigures) + QString::fromStdString(size); };
    QCOMPARE(form.resultView()->figures().track, trackLine(texts::trackSize(5, 2)));
    QVERIFY(form.resultView()->figuresLabel->text().startsWith(trackLine(texts::trackSize(5, 2)) + '\n'));
    QVERIFY(!form.PartBox->isHidden());
    QCOMPARE(form.PartBox->text(), QString::fromStdString(window_texts::allParts(2)));

    form.PartBox->setValue(2);
    QCOMPARE(form.PartBox->text(), QStringLiteral("Часть 2 из 2"));
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "window.plt")));
    const std::string windowBytes = readFile(dir.path("window.plt"));
    QVERIFY(windowBytes.find("\r\n3\r\n") != std::string::npos); // three points on the count line
    QVERIFY(windowBytes == readFile(dir.path("cli.plt")));
    // Nothing wrong with one part alone: Label9 tells its size, not as an alert.
    QCOMPARE(form.Label9->text(), QStringLiteral("Точек 3 из 1 части"));
    QVERIFY(form.Label9->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
    QCOMPARE(form.resultView()->figures().track,
             trackLine(texts::trackSize(3, 1) + window_texts::builtPart(2, 2)));
    QCOMPARE(form.PartBox->value(), 2); // kept for the next build of the file

    // A handed-over track is one part, and so is a file not yet built.
    const char records[40] = {};
    form.ReceiveTrack({17, sizeof records, records});
    QVERIFY(form.PartBox->isHidden());
    QCOMPARE(form.parameters().part, 0);
    dialogs.openName = SampleTrack;
    form.Button5Click();
    QVERIFY(form.PartBox->isHidden());
    QVERIFY(buildThroughButton(form, dialogs, qpath(dir, "sample.plt")));
    QVERIFY(form.PartBox->isHidden());
    QCOMPARE(form.Label9->text(), QStringLiteral("Точек 1500 из 1 части"));
#endif
}

void WindowTest::captionsShowWholeAndDoNotOverlap()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    // The widest texts each label is given.
    form.TrackBar1->setValue(1000);
    form.TrackBar2->setValue(42);
    QString deep = QStringLiteral("/home/диспетчер");
    for (int i = 0; i < 20; ++i)
        deep += QStringLiteral("/маршрут %1").arg(i);
    form.showInputLine((deep + QStringLiteral("/эталонный трек.plt")).toStdString());
    form.showOutputLine((deep + QStringLiteral("/POLYGON_эталонный трек.plt")).toStdString());
    form.showOuterStatus(texts::OuterDone);
    form.showInnerStatus(texts::InnerDone);
    form.showAlert(texts::useResolution(100));

    const QRect client(0, 0, 610, 327);
    QCOMPARE(form.size(), client.size());
    const QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls) {
        const QString what = w->objectName();
        QVERIFY2(client.contains(w->geometry()), qPrintable(what + " leaves the window"));
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QLabel*>(w))
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(what + " is clipped"));
        for (QWidget* other : controls)
            if (other != w)
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(what + " overlaps " + other->objectName()));
    }
}

void WindowTest::workersCallsRunOnTheWindowsThreadInOrder()
{
    QObject context;
    QtMainThread main(&context);
    const auto windowThread = std::this_thread::get_id();
    std::vector<int> seen; // touched on the window's thread only
    bool allOnWindowThread = true;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            main.invokeAndWait([&, i] {
                allOnWindowThread = allOnWindowThread && std::this_thread::get_id() == windowThread;
                seen.push_back(i);
            });
        finished = true;
    });
    // Waited for before any check: the worker must be joined on every path.
    const bool done = QTest::qWaitFor([&] { return finished.load(); }, 10000);
    worker.join();
    QVERIFY(done);
    QVERIFY(allOnWindowThread);
    QCOMPARE(seen.size(), std::size_t(1000));
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(seen[static_cast<std::size_t>(i)], i);
}

void WindowTest::floodingWorkersLeaveTheWindowItsEvents()
{
    // A worker calls back to back, as a build's hole search does, until a
    // timer of the window's stops it -- or gives up after 3 s, which means
    // the window never got to its timer. Then two at once: calls may still
    // be queued when the window returns to its events, and none may be lost.
    // The timer starts with the first call served: on a busy machine a
    // worker may not run at all within the timer's time.
    QObject context;
    for (const int workers : {1, 2}) {
        QtMainThread main(&context);
        std::atomic<bool> stop{false};
        bool stoppedByTimer = false;
        long calls = 0; // window's thread only
        const auto call = [&] {
            if (calls++ == 0)
                QTimer::singleShot(50, &context, [&] {
                    stoppedByTimer = !stop.load();
                    stop = true;
                });
        };
        std::atomic<int> running{workers};
        auto flood = [&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!stop && std::chrono::steady_clock::now() < giveUp)
                main.invokeAndWait(call);
            stop = true;
            --running;
        };
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back(flood);
        const bool ended = QTest::qWaitFor([&] { return running.load() == 0; }, 10000);
        for (auto& t : threads)
            t.join();
        QVERIFY2(ended, "a worker's call was never served");
        QVERIFY2(stoppedByTimer, "the window's timer did not fire while the workers were calling");
        QVERIFY(calls > 0);
    }
}

void WindowTest::saveOverTheInputTrackIsRefused()
{
    TempDir dir;
    const std::string track = dir.write("track.plt", readFile(SampleTrack.toStdString()));
    QVERIFY(QFile::link(qpath(dir, "track.plt"), qpath(dir, "link.plt")));
    const auto refused = [&](TTrevantForm& form) {
        QVERIFY(!form.buildRunning());
        QCOMPARE(form.Label9->text(), QString::fromUtf8(window_texts::OutputIsTrack));
        QCOMPARE(form.Label9->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(form.Button1->isEnabled());
        QVERIFY(!form.Button3->isEnabled());
        QCOMPARE(readFile(track), readFile(SampleTrack.toStdString()));
    };

    // Chosen in the save dialog, under another name of the same file.
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.OpenDialog1.fileName = qpath(dir, "track.plt");
    dialogs.saveName = qpath(dir, "link.plt");
    form.Button1Click();
    refused(form);
    QVERIFY(!form.outputChosen);

    // Given on the command line.
    TTrevantForm started({qpath(dir, "track.plt"), QString::fromStdString(dir.dir() + "/./track.plt")}, &dialogs);
    refused(started);
}

void WindowTest::ownRedLinesFitLabel9()
{
    // Every text that can reach Label9 shows within its room, from its left
    // edge to the window's right edge (the progress bar lies right below),
    // with what matters of it in view; the tooltip holds it whole.
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    struct Text {
        std::string text;
        const char* kept; // must stay in view; nullptr: the text itself
    };
    std::vector<Text> texts = {
        {window_texts::OutputIsTrack, nullptr},
        {window_texts::SettingsNotSaved, nullptr},
        {texts::RasterTooLarge, "увеличьте"},
        {texts::useResolution(50), nullptr},
        {texts::useResolution(100), nullptr},
        {window_texts::SecondWindow, "Нет приёма"},
        {window_texts::NoSocket, "Нет приёма"},
        {texts::handOverRefusal(platform::HandOverRefusal::TooLarge, platform::MaxHandOverBlock + 20), "256"},
        {texts::handOverRefusal(platform::HandOverRefusal::NoMemory, 4000000000u), "памяти"},
        {texts::offEarth(false, 9, true, 100.0), "коорд.: строка 9"},
        {texts::offEarth(false, 1234567, false, -180.000001), "коорд.: строка 1234567"},
        {texts::offEarth(true, 2, false, HUGE_VAL), "коорд.: запись 2"},
        {window_texts::NoTrack, "Нет трека"},
        {window_texts::outerCut(1000), "не замкнута: разр. 1000"},
        {window_texts::outerCut(0), "не замкнута"},
        {window_texts::innerCut(123), "зона 123"},
        {texts::pointCountDiffers(1500, "0"), nullptr},
        {texts::pointCountDiffers(123456, "4294967306"), "Точек 123456"},
        {platform::notAFileText("канал (FIFO)"), "Не обычный файл"},
    };
    for (const int error : {ENOSPC, EDQUOT, EFBIG, EIO, EROFS, EACCES, ENOENT, EBADF, platform::NotAFile})
        texts.push_back({platform::writeFailureText(error), nullptr});
    for (const auto problem : {platform::HandOverProblem::FolderOfAnotherUser, platform::HandOverProblem::FolderNotPrivate,
                               platform::HandOverProblem::FolderNotAFolder, platform::HandOverProblem::LockIsLink,
                               platform::HandOverProblem::LockOfAnotherUser, platform::HandOverProblem::Other})
        texts.push_back({HandOverProblemText(problem), "Нет приёма"});
    for (const Text& t : texts) {
        form.showAlert(t.text);
        QVERIFY2(form.Label9->geometry().right() < form.width(), t.text.c_str());
        QVERIFY2(form.Label9->text().contains(QString::fromStdString(t.kept ? t.kept : t.text)), t.text.c_str());
        QCOMPARE(form.Label9->toolTip(), QString::fromStdString(t.text));
    }
}

void WindowTest::pipeAsInputOrOutputEndsTheBuildAtOnce_data()
{
    QTest::addColumn<QString>("pipe");  // the pipe's name
    QTest::addColumn<bool>("asInput");   // else the output
    QTest::newRow("PLT input") << "track.plt" << true;
#ifdef KORDAVA_FORMATS_DATA
    QTest::newRow("GPX input") << "track.gpx" << true;
#endif
    QTest::newRow("output") << "out.plt" << false;
}

// A pipe waits for a writer (or a reader) that never comes: the worker once
// waited in its open, and neither Cancel nor closing took effect. Now the
// build ends at once with the input's or the output's line and the cause,
// and the window closes. A watchdog opens the pipe's other end should the
// build wait all the same, so that the test fails rather than hangs.
void WindowTest::pipeAsInputOrOutputEndsTheBuildAtOnce()
{
    QFETCH(QString, pipe);
    QFETCH(bool, asInput);
    TempDir dir;
    const std::string fifo = dir.path(pipe.toStdString().c_str());
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false}, rescued{false};
    std::thread watchdog([&] {
        for (int tenths = 0; tenths < 300 && !done; ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done)
            return;
        rescued = true;
        // Both ends at once: a reader or a writer waiting in its open goes on.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (fd >= 0)
            ::close(fd);
    });

    ScriptedDialogs dialogs;
    RecordingForm form({}, &dialogs);
    form.OpenDialog1.fileName = asInput ? QString::fromStdString(fifo) : SampleTrack;
    const bool finished = buildThroughButton(form, dialogs, asInput ? qpath(dir, "out.plt") : QString::fromStdString(fifo));
    QVERIFY(form.close());
    done = true;
    watchdog.join();
    QVERIFY2(!rescued, "the build waited on the pipe");
    QVERIFY(finished);
    if (asInput) {
        QCOMPARE(form.last["Label1"], QString::fromUtf8(texts::InputNotOpened));
        QCOMPARE(form.last["Label9"], QString::fromStdString(platform::notAFileText("канал (FIFO)")));
        QVERIFY(!fileExists(dir.path("out.plt")));
    } else {
        QCOMPARE(form.last["Label2"],
                 QString::fromStdString(texts::outputNotCreated(platform::extractFileName(fifo),
                                                                platform::failureCause(platform::NotAFile))));
        QCOMPARE(form.last["Label9"], QString::fromStdString(platform::writeFailureText(platform::NotAFile)));
    }
    struct stat info {};
    QVERIFY(::lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
