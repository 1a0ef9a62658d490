// Start-up run modes of the main window, on the offscreen platform.
#include "app/Startup.h"
#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <stdexcept>
#include <QtTest>

using namespace app_testing;
using namespace testing_support;

// Constructs the main window with zero to three command-line parameters and checks the state it
// reaches, then tests the guard around start-up and the language of the toolkit's save dialog.
// ScriptedDialogs answers in place of the file dialogs and counts how often each is shown; it is
// declared before the form, which is given its address, so it outlives it. Builds start inside the
// constructor and end through the event loop, so those tests attach a spy to buildFinished and
// wait before checking labels, flags and files.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row, so settings saved by one case
    // cannot reach the next.
    void init() { removeSettings(); }
    void cleanup() { removeSettings(); }
    void noParameterIsIdle();
    void twoParametersBuildAtOnceThenIdle_data();
    void twoParametersBuildAtOnceThenIdle();
    void missingInputIsReportedAndWindowReturnsToIdle();
    void oneParameterAsksForOutput();
    void startupExceptionIsShownAndExitIsZero_data();
    void startupExceptionIsShownAndExitIsZero();
    void saveDialogSpeaksRussian();
};

void StartupTest::noParameterIsIdle()
{
    ScriptedDialogs dialogs;
    TTrevantForm form(QStringList{}, &dialogs);
    QCOMPARE(form.windowTitle(), QStringLiteral("Кордава полигон " KORDAVA_VERSION_TEXT));
    QCOMPARE(dialogs.saveShown + dialogs.openShown, 0);
    QVERIFY(!form.buildRunning());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.Button3->isEnabled());
    QVERIFY(!form.CheckBox5->isEnabled());
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(form.exeFolder, QString::fromStdString(platform::executableFolder()));
    QVERIFY(form.exeFolder.endsWith('/'));
}

void StartupTest::twoParametersBuildAtOnceThenIdle_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("two") << QStringList{};
    // Appended after the output name, this makes a list of three: sample.plt, out.plt,
    // ignored.plt.
    QTest::newRow("three, the rest ignored") << QStringList{"ignored.plt"};
}

void StartupTest::twoParametersBuildAtOnceThenIdle()
{
    QFETCH(QStringList, extra);
    TempDir dir;
    const QString out = QString::fromStdString(dir.path("out.plt"));
    ScriptedDialogs dialogs;
    TTrevantForm form(QStringList{KORDAVA_EXAMPLES_DIR "/sample.plt", out} + extra, &dialogs);
    // Attached after the build has started, yet in time: no events are processed here until
    // wait(), which also keeps the checks of the building state below from racing with its end.
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);

    // Building: everything disabled but Cancel.
    QVERIFY(form.Button3->isEnabled());
    QVERIFY(!form.Button1->isEnabled());
    QVERIFY(!form.TrackBar1->isEnabled());
    QVERIFY(!form.CheckBox7->isEnabled());
    QCOMPARE(dialogs.saveShown, 0);

    QVERIFY(finished.wait(30000));
    QVERIFY(!form.Button3->isEnabled());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(form.TrackBar3->isEnabled());
    QVERIFY(!form.CheckBox5->isEnabled()); // CheckBox1 unchecked
    QVERIFY(form.Label2->text().endsWith("out.plt"));
    // Names taken from the command line set none of the flags; a name from the save dialog sets
    // outputNameProposed, as oneParameterAsksForOutput checks.
    QVERIFY(!form.outputNameProposed && !form.inputChosen && !form.outputChosen);
    QVERIFY(fileExists(out.toStdString()));
}

void StartupTest::missingInputIsReportedAndWindowReturnsToIdle()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    TTrevantForm form(QStringList{QString::fromStdString(dir.path("missing.plt")),
                                  QString::fromStdString(dir.path("out.plt"))},
                      &dialogs);
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    // A build that cannot open its input still emits buildFinished.
    QVERIFY(finished.wait(30000));
    QCOMPARE(form.Label1->text(), QString::fromUtf8(texts::InputNotOpened));
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!fileExists(dir.path("out.plt")));
}

void StartupTest::oneParameterAsksForOutput()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    // Set before the form exists, because the constructor itself shows the save dialog.
    dialogs.saveName = QString::fromStdString(dir.path("chosen.plt"));
    {
        TTrevantForm form(QStringList{KORDAVA_EXAMPLES_DIR "/sample.plt"}, &dialogs);
        QSignalSpy finished(&form, &TTrevantForm::buildFinished);
        QCOMPARE(dialogs.saveShown, 1);
        QVERIFY(form.Button3->isEnabled());
        QVERIFY(finished.wait(30000));
        QVERIFY(form.outputNameProposed);
        QVERIFY(!form.outputChosen);
        QVERIFY(fileExists(dir.path("chosen.plt")));
    }
    // Cancel: Idle, and the input from the command line is forgotten.
    dialogs.saveOk = false;
    TTrevantForm form(QStringList{KORDAVA_EXAMPLES_DIR "/sample.plt"}, &dialogs);
    // The counter belongs to dialogs, which serves both windows: one showing from the first form
    // and one from this.
    QCOMPARE(dialogs.saveShown, 2);
    QVERIFY(!form.buildRunning());
    QVERIFY(!form.Button3->isEnabled());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.CheckBox5->isEnabled());
    QVERIFY(!form.outputNameProposed);
    QVERIFY(!form.OpenDialog1.fileName.contains(QStringLiteral("sample.plt")));
}

void StartupTest::startupExceptionIsShownAndExitIsZero_data()
{
    // 0 throws a std::runtime_error, 1 throws an int, 2 returns normally.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("standard exception") << 0 << QStringLiteral("Растр не создан");
    QTest::newRow("anything else, empty message") << 1 << QString();
    QTest::newRow("no exception, no message box") << 2 << QString();
}

void StartupTest::startupExceptionIsShownAndExitIsZero()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QStringList shown;
    const int status = RunGuarded(
        [kind] {
            if (kind == 0)
                throw std::runtime_error("Растр не создан");
            if (kind == 1)
                throw 42;
        },
        [&](const QString& text) { shown << text; });
    QCOMPARE(status, 0);
    // For kind 1 the expected list holds one empty string, so the message box must appear even
    // without a text; only kind 2 expects an empty list.
    QCOMPARE(shown, kind == 2 ? QStringList{} : QStringList{message});
}

void StartupTest::saveDialogSpeaksRussian()
{
    // The toolkit's own dialog, as the window shows it on a desktop without a
    // native one: its buttons must be in the program's language.
    QVERIFY(InstallToolkitTranslations(*QCoreApplication::instance()));
    QFileDialog dialog;
    // A native dialog would have no Qt button box for findChild to return.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Gives the accept button its save caption instead of the open one.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QStringList texts;
    // The mnemonic mark is dropped before comparing, so "&Отмена" counts as "Отмена".
    for (QAbstractButton* button : box->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    QVERIFY2(texts.contains(QStringLiteral("Сохранить")), qPrintable(texts.join(QLatin1Char(','))));
    QVERIFY2(texts.contains(QStringLiteral("Отмена")), qPrintable(texts.join(QLatin1Char(','))));
}

// Supplies main() with the application object that the widgets and QCoreApplication::instance()
// need.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
