// Start-up run modes of the main window, on the offscreen platform.
#include "app/Unit1.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testing_support;

// Answers the dialogs as a test says, counting how often each was shown.
class ScriptedDialogs : public DialogSeam {
public:
    bool saveOk = true;
    QString saveName;
    int saveShown = 0;
    bool execOpen(QWidget*, FileDialogState&) override { return false; }
    bool execSave(QWidget*, FileDialogState& state) override
    {
        ++saveShown;
        if (!saveOk)
            return false;
        state.fileName = saveName;
        return true;
    }
};

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void twoParametersBuildAtOnceThenIdle_data();
    void twoParametersBuildAtOnceThenIdle();
    void missingInputIsReportedAndWindowReturnsToIdle();
    void oneParameterAsksForOutput();
};

void StartupTest::twoParametersBuildAtOnceThenIdle_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("two") << QStringList{};
    QTest::newRow("three, the rest ignored") << QStringList{"ignored.plt"};
}

void StartupTest::twoParametersBuildAtOnceThenIdle()
{
    QFETCH(QStringList, extra);
    TempDir dir;
    const QString out = QString::fromStdString(dir.path("out.plt"));
    ScriptedDialogs dialogs;
    TTrevantForm form(QStringList{KORDAVA_EXAMPLES_DIR "/sample.plt", out} + extra, &dialogs);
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
    QVERIFY(finished.wait(30000));
    QCOMPARE(form.Label1->text(), QStringLiteral("Не открыт входной файл"));
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!fileExists(dir.path("out.plt")));
}

void StartupTest::oneParameterAsksForOutput()
{
    TempDir dir;
    ScriptedDialogs dialogs;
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
    dialogs.saveOk = false;
    TTrevantForm form(QStringList{KORDAVA_EXAMPLES_DIR "/sample.plt"}, &dialogs);
    QCOMPARE(dialogs.saveShown, 2);
    QVERIFY(!form.Button3->isEnabled());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.CheckBox5->isEnabled());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
