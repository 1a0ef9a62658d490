// The settings file fail.ini: what start-up makes of it, what closing and
// the default-settings button write, and a restart that brings the track
// bar positions back. The file lies next to this test's executable, which is
// the window's exeFolder.
#include "app/Func.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace app_testing;
using namespace testing_support;

namespace {

// $EXE stands for the executable's folder (with its delimiter), $TMP for a
// temporary folder (without) that holds tracks/a.plt.
QString expand(QString text, const QString& tmp)
{
    return text.replace(QStringLiteral("$EXE"), exeFolder()).replace(QStringLiteral("$TMP"), tmp);
}

// Goes through QString and back. The rows hold valid UTF-8, so text outside the placeholders comes
// out byte for byte the same, which the rows that count characters rely on.
QByteArray expand(QByteArray text, const QString& tmp)
{
    return expand(QString::fromUtf8(text), tmp).toUtf8();
}

} // namespace

// A TTrevantForm reads fail.ini from exeFolder when it is constructed and writes it when it
// closes, so a test that needs certain contents writes the file before it makes the form. Tests of
// SaveSettings itself pass a temporary folder instead, which lets them break or inspect that
// folder freely.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startupLoad_data();
    void startupLoad();
    void trimToExistingFolder_data();
    void trimToExistingFolder();
    void closingWritesLocationsByFlags_data();
    void closingWritesLocationsByFlags();
    void fileThatCannotBeWrittenIsSkipped_data();
    void fileThatCannotBeWrittenIsSkipped();
    void positionsComeBackAfterRestart();
    void saveKeepsPermissionsAndClearsLeftovers();
    void saveThatFailsIsSaid();
    void readOnlySettingsFileIsSaidNotSaved();
};

// All tests share the one file in exeFolder. Without this, positions saved by one test would be
// loaded by the next form.
void SettingsTest::init()
{
    removeSettings();
}

void SettingsTest::cleanup()
{
    removeSettings();
}

void SettingsTest::startupLoad_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("positions"); // TrackBar1 to TrackBar4
    QTest::addColumn<QStringList>("open");     // initial folder, file name
    QTest::addColumn<QStringList>("save");

    // The two literals join to "$EXEIN.plt". As exeFolder ends with its delimiter, this expands to
    // the full path of IN.plt in that folder.
    const QStringList defaultOpen{"$EXE", "$EXE" "IN.plt"};
    const QStringList defaultSave{"$EXE", "$EXE" "POLYGON_IN.plt"};
    const QStringList tmpBoth{"$TMP", ""};

    QTest::newRow("no file") << false << QByteArray() << QList<int>{30, 20, 2, 2} << defaultOpen << defaultSave;
    QTest::newRow("only line 1, 100") << true << QByteArray("100\n") << QList<int>{100, 20, 2, 2} << defaultOpen
                                      << defaultSave;
    QTest::newRow("line 1, 5, ignored") << true << QByteArray("5\n") << QList<int>{30, 20, 2, 2} << defaultOpen
                                        << defaultSave;
    QTest::newRow("line 1, 2000, ignored") << true << QByteArray("2000\n") << QList<int>{30, 20, 2, 2} << defaultOpen
                                           << defaultSave;
    QTest::newRow("line 1, 31, goes even") << true << QByteArray("31\n") << QList<int>{32, 20, 2, 2} << defaultOpen
                                           << defaultSave;
    QTest::newRow("line 2, 3, clamped") << true << QByteArray("30\n3\n") << QList<int>{30, 4, 2, 2} << defaultOpen
                                        << defaultSave;
    QTest::newRow("line 2, 7, goes even") << true << QByteArray("30\n7\n") << QList<int>{30, 8, 2, 2} << defaultOpen
                                          << defaultSave;
    QTest::newRow("lines 3 and 4 with line 2 after them")
        << true << QByteArray("30\n12\n7\n2\n$TMP\n$TMP\n") << QList<int>{30, 12, 7, 2} << tmpBoth << tmpBoth;
    QTest::newRow("lines 3 and 4, line 2 out of range")
        << true << QByteArray("30\n43\n7\n2\n$TMP\n$TMP\n") << QList<int>{30, 40, 7, 2} << tmpBoth << tmpBoth;
    QTest::newRow("not numbers, blanks and signs")
        << true << QByteArray("abc\n-20\n 7x\n+3\n$TMP\n$TMP\n") << QList<int>{30, 40, 7, 3} << tmpBoth << tmpBoth;
    QTest::newRow("line 5 names an existing file")
        << true << QByteArray("30\n20\n2\n2\n$TMP/tracks/a.plt\n$TMP/tracks/POLYGON_a.plt\n")
        << QList<int>{30, 20, 2, 2} << QStringList{"$TMP/tracks", ""} << QStringList{"$TMP/tracks", ""};
    QTest::newRow("line 5 names a deleted folder")
        << true << QByteArray("30\n20\n2\n2\n$TMP/gone/deeper\n$TMP/tracks/gone/\n") << QList<int>{30, 20, 2, 2}
        << tmpBoth << QStringList{"$TMP/tracks", ""};
    QTest::newRow("nothing of line 5 exists") << true << QByteArray("30\n20\n2\n2\n/gone-kordava/a.plt\nrelative\n")
                                              << QList<int>{30, 20, 2, 2} << QStringList{"", ""}
                                              << QStringList{"relative", ""};
    QTest::newRow("empty location lines") << true << QByteArray("30\n20\n2\n2\n\n\n") << QList<int>{30, 20, 2, 2}
                                          << QStringList{"", ""} << QStringList{"", ""};
    QTest::newRow("line 6 missing") << true << QByteArray("30\n20\n2\n2\n$TMP\n") << QList<int>{30, 20, 2, 2}
                                    << tmpBoth << QStringList{"$EXE", "$EXE" "POLYGON_"};
    QTest::newRow("CR LF line ends") << true << QByteArray("100\r\n12\r\n3\r\n4\r\n$TMP\r\n$TMP/tracks\r\n")
                                     << QList<int>{100, 12, 3, 4} << tmpBoth << QStringList{"$TMP/tracks", ""};
    QTest::newRow("LF line ends, no end on the last line")
        << true << QByteArray("100\n12\n3\n4\n$TMP\n$TMP/tracks") << QList<int>{100, 12, 3, 4} << tmpBoth
        << QStringList{"$TMP/tracks", ""};
    // 199 characters are read at a time: the rest of a longer line is read
    // as the next line, and every later line moves down by one.
    QTest::newRow("line longer than 199 characters")
        << true << QByteArray(199, 'a') + "12\n8\n3\n$TMP\n$TMP/tracks\nlost\n" << QList<int>{30, 12, 8, 3}
        << tmpBoth << QStringList{"$TMP/tracks", ""};
    QTest::newRow("199 characters, not bytes")
        << true << QString(199, QChar(0x044F)).toUtf8() + "12\n8\n3\n$TMP\n$TMP/tracks\nlost\n"
        << QList<int>{30, 12, 8, 3} << tmpBoth << QStringList{"$TMP/tracks", ""};
    QTest::newRow("198 characters and the line end fit in one read")
        << true << QByteArray(196, ' ') + "40\n8\n3\n4\n$TMP\n$TMP/tracks\n" << QList<int>{40, 8, 3, 4} << tmpBoth
        << QStringList{"$TMP/tracks", ""};
}

void SettingsTest::startupLoad()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, open);
    QFETCH(QStringList, save);
    TempDir dir;
    const QString tmp = QString::fromStdString(dir.dir());
    // The folder and the track must be on disk before the form is made, since loading cuts the
    // location lines back to what exists.
    QVERIFY(QDir().mkpath(tmp + "/tracks"));
    dir.write("tracks/a.plt", "track");
    // "No file" is a case apart from an empty file, so nothing is written for it.
    if (exists)
        writeSettings(expand(file, tmp));

    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs); // loads twice, as start-up does
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{form.TrackBar1->value(), form.TrackBar2->value(), form.TrackBar3->value(),
                         form.TrackBar4->value()}),
             positions);
    QCOMPARE(form.Label7->text(), QStringLiteral("Разрешение: %1").arg(positions[0]));
    // The deviation depends on both bars, with TrackBar2's position passed first. A label still
    // showing the text of other positions would fail here.
    QCOMPARE(form.Label8->text(), QString::fromStdString(DeviationText(positions[1], positions[0])));
    QCOMPARE((QStringList{form.OpenDialog1.initialDir, form.OpenDialog1.fileName}),
             (QStringList{expand(open[0], tmp), expand(open[1], tmp)}));
    QCOMPARE((QStringList{form.SaveDialog1.initialDir, form.SaveDialog1.fileName}),
             (QStringList{expand(save[0], tmp), expand(save[1], tmp)}));
}

void SettingsTest::trimToExistingFolder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("existing folder") << "$TMP/tracks" << "$TMP/tracks";
    // A folder that exists is returned untouched, its trailing delimiter included.
    QTest::newRow("existing folder with delimiter") << "$TMP/tracks/" << "$TMP/tracks/";
    QTest::newRow("existing file") << "$TMP/tracks/a.plt" << "$TMP/tracks";
    // The last part is cut off until the rest exists: b.plt, then deeper, then gone, which leaves
    // $TMP without a delimiter at its end.
    QTest::newRow("deleted folders") << "$TMP/gone/deeper/b.plt" << "$TMP";
    // With no delimiter to cut at, the text is returned as it came, although nothing of that name
    // exists.
    QTest::newRow("no delimiter left") << "nowhere" << "nowhere";
    QTest::newRow("cut down to nothing") << "/gone-kordava/a.plt" << "";
}

void SettingsTest::trimToExistingFolder()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    TempDir dir;
    const QString tmp = QString::fromStdString(dir.dir());
    QVERIFY(QDir().mkpath(tmp + "/tracks"));
    dir.write("tracks/a.plt", "track");
    QCOMPARE(TrimToExistingFolder(expand(text, tmp)), expand(folder, tmp));
}

void SettingsTest::closingWritesLocationsByFlags_data()
{
    QTest::addColumn<bool>("chooseInput");
    QTest::addColumn<bool>("buildThroughButton");
    QTest::addColumn<QString>("line5");
    QTest::addColumn<QString>("line6");
    QTest::newRow("nothing chosen: the initial folders") << false << false << "$EXE" << "$EXE";
    QTest::newRow("input chosen: its full path") << true << false << "$TMP/tracks/a.plt" << "$EXE";
    QTest::newRow("input and output chosen") << true << true << "$TMP/tracks/a.plt" << "$TMP/out.plt";
}

void SettingsTest::closingWritesLocationsByFlags()
{
    QFETCH(bool, chooseInput);
    QFETCH(bool, buildThroughButton);
    QFETCH(QString, line5);
    QFETCH(QString, line6);
    TempDir dir;
    const QString tmp = QString::fromStdString(dir.dir());
    QVERIFY(QDir().mkpath(tmp + "/tracks"));
    dir.write("tracks/a.plt", "track");

    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.TrackBar1->setValue(120);
    if (chooseInput) {
        dialogs.openName = tmp + "/tracks/a.plt";
        form.Button5Click();
    }
    if (buildThroughButton) {
        QSignalSpy finished(&form, &TTrevantForm::buildFinished);
        dialogs.saveName = tmp + "/out.plt";
        form.Button1Click();
        QVERIFY(finished.wait(30000));
    }
    QVERIFY(form.close());
    // The whole file: four positions in the order of the bars, then the two locations, each with a
    // line end. Passing both paths to one arg() call fills them in a single pass, so a percent
    // sign within a path is not taken for a place marker.
    QCOMPARE(readSettings(), QStringLiteral("120\n20\n2\n2\n%1\n%2\n").arg(expand(line5, tmp), expand(line6, tmp)).toUtf8());
}

void SettingsTest::fileThatCannotBeWrittenIsSkipped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("folder does not exist") << "missing folder";
    QTest::newRow("fail.ini is a folder") << "folder in the way";
    QTest::newRow("read-only folder and file keep the earlier file") << "read-only";
    QTest::newRow("write that fails part-way keeps the earlier file") << "fails part-way";
}

// The row's text picks the branch; the last else serves "read-only". In the two cases with an
// earlier file, its contents must come through unchanged.
void SettingsTest::fileThatCannotBeWrittenIsSkipped()
{
    QFETCH(QString, how);
    TempDir dir;
    const QString folder = QString::fromStdString(dir.dir()) + "/";
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.TrackBar1->setValue(500);

    if (how == "missing folder") {
        SaveSettings(form, folder + "missing/");
        QVERIFY(!QFile::exists(folder + "missing"));
    } else if (how == "folder in the way") {
        QVERIFY(QDir().mkpath(folder + "fail.ini"));
        QVERIFY(!SaveSettings(form, folder));
        QVERIFY(QFileInfo(folder + "fail.ini").isDir());
    } else if (how == "fails part-way") {
        // A full disk, played by a cap on the size of files this process
        // writes: the first few bytes go out, the rest fail.
        dir.write("fail.ini", "100\n20\n2\n2\n\n\n");
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error instead, so this must come before the cap is set.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved;
        // Only the soft limit is lowered, so the process may raise it again afterwards. Four bytes
        // are just enough for the first line, "500\n".
        capped.rlim_cur = 4;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &capped), 0);
        // The result is kept and checked only after the limit and the signal handler are restored,
        // because a failed QVERIFY returns at once and would leave the cap on the rest of the run.
        const bool written = SaveSettings(form, folder);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        QCOMPARE(QString::fromStdString(readFile(dir.path("fail.ini"))), QStringLiteral("100\n20\n2\n2\n\n\n"));
        // Hidden entries are listed too, so a partly written helper file left in the folder would
        // show up.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("fail.ini")});
    } else {
        dir.write("fail.ini", "100\n20\n2\n2\n\n\n");
        namespace fs = std::filesystem;
        fs::permissions(dir.path("fail.ini"), fs::perms::owner_read);
        // Without write permission on the folder no file can be created or renamed in it; the
        // execute bit stays so that fail.ini can still be reached and read.
        fs::permissions(dir.dir(), fs::perms::owner_read | fs::perms::owner_exec);
        // Append mode opens the file for writing without cutting it short, so the probe leaves the
        // contents alone. If it opens, the permissions do not hold for this user and the case
        // would prove nothing.
        if (FILE* probe = std::fopen(dir.path("fail.ini").c_str(), "a")) {
            std::fclose(probe);
            QSKIP("permissions do not bind this user (root)");
        }
        SaveSettings(form, folder);
        QCOMPARE(readFile(dir.path("fail.ini")), std::string("100\n20\n2\n2\n\n\n"));
    }
}

// The first form is destroyed before the second is made, so the file is the only link between
// them. The values for TrackBar1 and TrackBar2 are even, since loading would change odd ones.
void SettingsTest::positionsComeBackAfterRestart()
{
    ScriptedDialogs dialogs;
    dialogs.openName = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");
    {
        TTrevantForm form({}, &dialogs);
        form.show();
        form.TrackBar3->setValue(5);
        form.TrackBar4->setValue(6);
        form.TrackBar2->setValue(14);
        form.TrackBar1->setValue(240);
        form.Button5Click();
        QVERIFY(form.close());
    }
    QVERIFY(settingsExist());
    TTrevantForm again({}, &dialogs);
    QCOMPARE(again.TrackBar1->value(), 240);
    QCOMPARE(again.TrackBar2->value(), 14);
    QCOMPARE(again.TrackBar3->value(), 5);
    QCOMPARE(again.TrackBar4->value(), 6);
    QCOMPARE(again.Label8->text(), QString::fromStdString(DeviationText(14, 240)));
    // The open dialog starts where the chosen track lies.
    QCOMPARE(again.OpenDialog1.initialDir, QStringLiteral(KORDAVA_EXAMPLES_DIR));
}

void SettingsTest::saveKeepsPermissionsAndClearsLeftovers()
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.dir()) + "/";
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.TrackBar1->setValue(500);
    dir.write("fail.ini", "100\n20\n2\n2\n\n\n");
    ::chmod(dir.path("fail.ini").c_str(), 0600);
    // Left by a save that was killed before its rename.
    dir.write("fail.ini.new", "100\n");
    QVERIFY(SaveSettings(form, folder));
    QVERIFY(readFile(dir.path("fail.ini")).starts_with("500\n"));
    // The mode was set to 0600 above. A newly created file put in the old one's place would take
    // its mode from the umask, so saving has to carry the old mode over.
    QCOMPARE(std::filesystem::status(dir.path("fail.ini")).permissions(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The stale fail.ini.new must be gone as well, and no other helper file may remain.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("fail.ini")});
}

void SettingsTest::saveThatFailsIsSaid()
{
    // The settings file leads to a full disk.
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    // The form is made first, so its start-up load does not read the device. The name must then be
    // free, because QFile::link fails if something already has it.
    removeSettings();
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), settingsPath()));
    // Opening /dev/full works, but writes to it fail for lack of space, so the failure comes only
    // at the write.
    form.Button2Click();
    QFile::remove(settingsPath());
    QCOMPARE(form.Label9->text(), QString::fromUtf8(window_texts::SettingsNotSaved));
}

void SettingsTest::readOnlySettingsFileIsSaidNotSaved()
{
    // Root writes a file of mode 0444 all the same: the button is pressed as
    // the user nobody, in a folder open to that user, so that the file's mode
    // alone decides.
    if (::getuid() != 0)
        QSKIP("needs root to act as another user");
    TempDir dir;
    ::chmod(dir.dir().c_str(), 0777);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    // Sends the button's save to the temporary folder; the form has already loaded its settings
    // from the real one.
    form.exeFolder = QString::fromStdString(dir.dir()) + "/";
    const std::string earlier = "100\n20\n2\n2\n\n\n";
    // The second mode is the counter-check: with the same user and folder but a writable file the
    // save goes through, so the refusal at 0444 comes from the mode alone.
    for (const mode_t mode : {mode_t(0444), mode_t(0644)}) {
        dir.write("fail.ini", earlier);
        // The file is given to the user who will press the button, so that the owner bits of the
        // mode apply. This needs root and so comes before the switch of user.
        QCOMPARE(::chown(dir.path("fail.ini").c_str(), 65534, 65534), 0);
        ::chmod(dir.path("fail.ini").c_str(), mode);
        // Clears the message of the first pass, which would otherwise still stand when the second
        // expects none.
        form.Label9->clear();
        // Only the effective user changes. The real user stays root, which is what allows the
        // switch back below.
        QCOMPARE(::seteuid(65534), 0);
        form.Button2Click();
        // Root is restored before the checks, since a failed one returns from the test and the
        // following tests would run as the other user.
        QCOMPARE(::seteuid(0), 0);
        if (mode == 0444) {
            QCOMPARE(form.Label9->text(), QString::fromUtf8(window_texts::SettingsNotSaved));
            QCOMPARE(readFile(dir.path("fail.ini")), earlier);
        } else {
            QVERIFY(form.Label9->text().isEmpty());
            QVERIFY(readFile(dir.path("fail.ini")).starts_with("30\n"));
        }
    }
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
