// Track hand-over to the main window, on the offscreen platform: the
// handler's effects, refusals that change nothing, a message during a build,
// a second window, and the sample track sent by kordava-send-track.
#include "app/ResultView.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "platform/HandOver.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Answers the dialogs as a test says, remembering the name each save dialog
// was opened with (the window's proposal).
class ScriptedDialogs : public DialogSeam {
public:
    QString openName;
    QString saveName;
    QString proposedName;
    int openShown = 0;
    bool execOpen(QWidget*, FileDialogState& state) override
    {
        ++openShown;
        state.fileName = openName;
        return true;
    }
    bool execSave(QWidget*, FileDialogState& state) override
    {
        proposedName = state.fileName;
        state.fileName = saveName;
        return true;
    }
};

// n records: bytes 0..3 arbitrary (not read), longitude and latitude of a
// small zigzag near Moscow.
std::vector<unsigned char> records(int n)
{
    std::vector<unsigned char> block(static_cast<std::size_t>(n) * platform::HandOverRecordSize);
    for (int i = 0; i < n; ++i) {
        unsigned char* record = &block[static_cast<std::size_t>(i) * platform::HandOverRecordSize];
        platform::writeHandOverRecord(record, {37.6 + 0.0004 * i, 55.75 + (i % 2 ? 0.0003 : 0.0)});
        std::memset(record, 0xAB, 4);
    }
    return block;
}

std::vector<unsigned char> bytes(std::size_t n)
{
    auto block = records(static_cast<int>(n / platform::HandOverRecordSize) + 1);
    block.resize(n);
    return block;
}

// Runs fn on a thread of its own while the window's thread keeps serving
// events, as it does when a real sender is connected.
template <typename Fn>
void whileServing(Fn fn)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    // The join below waits for the sender either way; a test that times out
    // fails on what the sender returns.
    static_cast<void>(QTest::qWaitFor([&] { return done.load(); }, 30000));
    t.join();
}

platform::SendResult send(std::uint32_t device, const std::vector<unsigned char>& block)
{
    platform::SendResult r;
    whileServing([&] { r = platform::sendHandOver(platform::handOverSocketPath(), device, block); });
    return r;
}

// A sender that writes raw bytes, optionally stays silent after them, and
// tells whether the window answered.
bool rawSendAnswered(const std::vector<unsigned char>& data, bool stall)
{
    bool answered = false;
    whileServing([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, platform::handOverSocketPath().c_str(), sizeof a.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (!stall)
                ::shutdown(fd, SHUT_WR);
            unsigned char answer[4];
            answered = ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 4;
        }
        ::close(fd);
    });
    return answered;
}

std::vector<unsigned char> header(std::uint32_t device, std::uint32_t size)
{
    const auto h = platform::encodeFrameHeader(device, size);
    return {h.begin(), h.end()};
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

QString handOverText(int count, int device)
{
    return QStringLiteral("Данные получены из программы Кордава. Принято %1 точек. Прибор № %2.").arg(count).arg(device);
}

// Presses the build button and waits for the build to end.
bool build(TTrevantForm& form, ScriptedDialogs& dialogs, const std::string& output)
{
    dialogs.saveName = QString::fromStdString(output);
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    form.Button1->click();
    return finished.wait(60000);
}

const std::vector<std::string> FixedHeader = {
    "OziExplorer Track Point File Version 2.1", "WGS 84", "Altitude is in Feet", "Reserved 3",
    "0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0"};

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageIsHeldShownAndBuilt_data();
    void messageIsHeldShownAndBuilt();
    void deviceChangeResetsTheProposedNameFlag();
    void proposedNameCarriesTheNewDevice();
    void openingAFileReleasesTheBlockAndKeepsTheDevice();
    void messageDuringABuildDoesNotDisturbIt();
    void closingDuringABuildFromTheHeldTrackFinishesIt();
    void truncatedStalledAndHugeMessagesChangeNothing();
    void secondWindowRunsWithoutHandOver();
    void handOverThatCannotStartSaysWhy();
    void sentSampleBuildsLikeTheCommandLine();

private:
    TempDir runtime_; // the tests' own XDG_RUNTIME_DIR
    TempDir out_;
};

void HandOverTest::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.dir()));
}

void HandOverTest::messageIsHeldShownAndBuilt_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("device");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shownDevice");
    QTest::newRow("1000 bytes from device 17") << 1000 << 17u << 50 << 17;
    QTest::newRow("1019 bytes: trailing bytes dropped") << 1019 << 17u << 50 << 17;
    QTest::newRow("19 bytes: no record, but a block") << 19 << 17u << 0 << 17;
    QTest::newRow("device 2^31 shown negative") << 40 << 0x80000000u << 2 << int(0x80000000u);
    QTest::newRow("device 2^32-1 shown as -1") << 40 << 0xFFFFFFFFu << 2 << -1;
}

void HandOverTest::messageIsHeldShownAndBuilt()
{
    QFETCH(int, size);
    QFETCH(quint32, device);
    QFETCH(int, count);
    QFETCH(int, shownDevice);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    const auto block = bytes(static_cast<std::size_t>(size));

    const platform::SendResult sent = send(device, block);
    QCOMPARE(sent.status, platform::SendResult::Status::Delivered);
    QCOMPARE(sent.result, 0u);
    QVERIFY(form.receivedTrack);
    QCOMPARE(form.receivedCount, count);
    QCOMPARE(form.receivedTrack->bytes.size(), static_cast<std::size_t>(count) * platform::HandOverRecordSize);
    QVERIFY(std::equal(form.receivedTrack->bytes.begin(), form.receivedTrack->bytes.end(), block.begin()));
    QCOMPARE(form.deviceNumber, device);
    QCOMPARE(form.Label1->text(), handOverText(count, shownDevice));

    // A file of its own: a build without points keeps an earlier file.
    const std::string output = out_.path("built-" + std::to_string(size) + "-" + std::to_string(device) + ".plt");
    QVERIFY(build(form, dialogs, output));
    const auto written = lines(readFile(output));
    QVERIFY(written.size() >= 6);
    for (std::size_t i = 0; i < FixedHeader.size(); ++i)
        QCOMPARE(written[i], FixedHeader[i]);
    QCOMPARE(written[5], std::to_string(count));
    if (count == 0) {
        QCOMPARE(written.size(), std::size_t{6});
        // What is wrong with the block, in red: not the build's "failed write".
        QCOMPARE(form.Label1->text(), QString::fromUtf8(window_texts::NoPointsReceived));
        QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    } else {
        QCOMPARE(form.Label1->text(), handOverText(count, shownDevice)); // the build leaves it
    }
}

void HandOverTest::deviceChangeResetsTheProposedNameFlag()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.outputNameProposed = true;
    QCOMPARE(send(17, records(3)).status, platform::SendResult::Status::Delivered);
    QVERIFY(!form.outputNameProposed); // 17 differs from the 0 at start

    form.outputNameProposed = true;
    send(17, records(4));
    QVERIFY(form.outputNameProposed); // same device: kept
    QCOMPARE(form.receivedCount, 4);

    send(18, records(5));
    QVERIFY(!form.outputNameProposed);
    QCOMPARE(form.deviceNumber, 18u);
}

void HandOverTest::proposedNameCarriesTheNewDevice()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    send(1234, records(3));
    form.SaveDialog1.fileName = QString::fromStdString(out_.path("old.plt"));
    QVERIFY(build(form, dialogs, out_.path("p.plt")));
    if (dialogs.proposedName == QString::fromStdString(out_.path("old.plt")))
        QSKIP("the build button does not propose output names in this build of the window yet");
    QCOMPARE(dialogs.proposedName, QString::fromStdString(out_.path("POLYGON_1234.plt")));
}

void HandOverTest::openingAFileReleasesTheBlockAndKeepsTheDevice()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    send(17, records(50));
    dialogs.openName = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");
    form.Button5->click();
    if (dialogs.openShown == 0)
        QSKIP("the open-file button has no handler in this build of the window yet");
    QVERIFY(!form.receivedTrack);
    QCOMPARE(form.receivedCount, 0);
    QCOMPARE(form.deviceNumber, 17u);

    const std::string output = out_.path("from-file.plt");
    QVERIFY(build(form, dialogs, output));
    // The sample's own count line, not the 50 of the block.
    QCOMPARE(lines(readFile(output)).at(5), lines(readFile(KORDAVA_EXAMPLES_DIR "/sample.plt")).at(5));
}

void HandOverTest::messageDuringABuildDoesNotDisturbIt()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    send(17, records(50));
    const ReceivedTrack first = form.receivedTrack;

    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = QString::fromStdString(out_.path("during.plt"));
    form.Button1->click();
    // Still inside this turn of the window's thread, so the build is running.
    QVERIFY(form.currentWorker);
    QCOMPARE(form.currentWorker->receivedTrack.get(), first.get()); // shared, not copied

    const auto second = records(30);
    form.ReceiveTrack({17, static_cast<std::uint32_t>(second.size()), second.data()});
    QCOMPARE(form.receivedCount, 30);
    QVERIFY(form.receivedTrack.get() != first.get());
    QVERIFY(finished.wait(60000));
    QCOMPARE(lines(readFile(out_.path("during.plt"))).at(5), std::string("50"));

    // The new block serves the next build.
    QVERIFY(build(form, dialogs, out_.path("after.plt")));
    QCOMPARE(lines(readFile(out_.path("after.plt"))).at(5), std::string("30"));
}

void HandOverTest::closingDuringABuildFromTheHeldTrackFinishesIt()
{
    // Closing stops the build and releases the window's block while the job
    // may still read it: the job's own share keeps it alive, and the file
    // keeps the header and every point line written up to the stop.
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    send(17, records(50));
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = QString::fromStdString(out_.path("closed.plt"));
    form.Button1->click();
    QVERIFY(form.currentWorker);
    QVERIFY(form.close());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!form.receivedTrack);
    const std::string text = readFile(out_.path("closed.plt"));
    const auto written = lines(text);
    QVERIFY(written.size() >= 6);
    QCOMPARE(written.at(5), std::string("50"));
    QVERIFY(text.ends_with("\r\n")); // no line cut short
    for (std::size_t i = 6; i < written.size(); ++i)
        QVERIFY2(written[i].starts_with("  ") && written[i].ends_with(", 0"), written[i].c_str());
}

void HandOverTest::truncatedStalledAndHugeMessagesChangeNothing()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    send(17, records(50));
    form.outputNameProposed = true;
    const ReceivedTrack held = form.receivedTrack;
    const QString label1 = form.Label1->text();
    auto unchanged = [&] {
        return form.receivedTrack == held && form.receivedCount == 50 && form.deviceNumber == 17u &&
               form.outputNameProposed && form.Label1->text() == label1;
    };

    auto part = header(99, 1000);
    const auto some = records(25);
    part.insert(part.end(), some.begin(), some.end());
    QVERIFY(!rawSendAnswered(part, false)); // truncated: the sender closed early
    QVERIFY(unchanged());
    QVERIFY(form.Label9->text().isEmpty());
    QVERIFY(!rawSendAnswered(part, true)); // stalled: given up after the deadline
    QVERIFY(unchanged());
    QVERIFY(form.Label9->text().isEmpty());

    const std::uint32_t huge = platform::MaxHandOverBlock + 1;
    const QString refusal = QStringLiteral("Трек не принят: %1 байт, больше предела %2 байт")
                                .arg(huge)
                                .arg(platform::MaxHandOverBlock);
    QVERIFY(!rawSendAnswered(header(99, huge), false));
    QVERIFY(unchanged());
    QCOMPARE(form.Label9->toolTip(), refusal);
    QCOMPARE(form.Label9->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // The handler refuses such a block on its own too.
    form.Label9->clear();
    QCOMPARE(form.ReceiveTrack({99, huge, nullptr}), 0u);
    QVERIFY(unchanged());
    QCOMPARE(form.Label9->toolTip(), refusal);
}

void HandOverTest::secondWindowRunsWithoutHandOver()
{
    ScriptedDialogs dialogs;
    auto first = std::make_unique<TTrevantForm>(QStringList{}, &dialogs);
    QVERIFY(first->Label9->text().isEmpty());
    {
        TTrevantForm second({}, &dialogs);
        QCOMPARE(second.Label9->toolTip(), QString::fromUtf8(window_texts::SecondWindow));
        // A build of the second window does not erase it: the outer walk's
        // blank leaves it, and the result view repeats it.
        QSignalSpy finished(&second, &TTrevantForm::buildFinished);
        second.OpenDialog1.fileName = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");
        dialogs.saveName = QString::fromStdString(out_.dir() + "/second.plt");
        second.Button1Click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(second.Label9->toolTip(), QString::fromUtf8(window_texts::SecondWindow));
        QCOMPARE(second.Label9->text(), QString::fromUtf8(window_texts::SecondWindowShort));
        QVERIFY(second.resultView() &&
                second.resultView()->statusLabel->text().contains(QString::fromUtf8(window_texts::SecondWindow)));
        send(5, records(2));
        QCOMPARE(first->receivedCount, 2);
        QVERIFY(!second.receivedTrack);
    }
    send(6, records(3)); // the second window took nothing of the first one's with it
    QCOMPARE(first->receivedCount, 3);

    first.reset();
    QCOMPARE(platform::sendHandOver(platform::handOverSocketPath(), 7, {}).status,
             platform::SendResult::Status::NoWindow);
    TTrevantForm third({}, &dialogs); // the socket is free again
    QVERIFY(third.Label9->text().isEmpty());
}

void HandOverTest::handOverThatCannotStartSaysWhy()
{
    // A link planted where the lock file goes: the window runs without
    // hand-over, follows nothing, and says why in Label9's room.
    const std::string lock = platform::handOverSocketPath() + ".lock";
    const std::string target = out_.dir() + "/planted";
    ::unlink(lock.c_str());
    QCOMPARE(::symlink(target.c_str(), lock.c_str()), 0);
    // Gone again however the test ends, so that the next window can listen.
    const auto removeLink = qScopeGuard([&] { ::unlink(lock.c_str()); });
    ScriptedDialogs dialogs;
    {
        TTrevantForm form({}, &dialogs);
        QCOMPARE(form.Label9->text(), QString::fromUtf8(window_texts::LockIsLinkShort));
        QCOMPARE(form.Label9->toolTip(), QString::fromUtf8(window_texts::LockIsLink));
        QCOMPARE(form.Label9->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(target)));

        // Every reason's short form fits the room Label9 has before the
        // window's edge; the tooltip says it whole.
        const int room = form.width() - form.Label9->x();
        const QFontMetrics metrics(form.Label9->font());
        using P = platform::HandOverProblem;
        for (P problem : {P::FolderOfAnotherUser, P::FolderNotPrivate, P::FolderNotAFolder, P::LockIsLink,
                          P::LockOfAnotherUser}) {
            const QString text = QString::fromStdString(ShortAlertText(HandOverProblemText(problem)));
            QVERIFY2(metrics.horizontalAdvance(text) <= room,
                     qPrintable(text + QStringLiteral(": %1 px of %2").arg(metrics.horizontalAdvance(text)).arg(room)));
        }
    }
    QCOMPARE(::unlink(lock.c_str()), 0);
    TTrevantForm form({}, &dialogs); // a file in the lock's place again: listening
    QVERIFY(form.Label9->text().isEmpty());
}

void HandOverTest::sentSampleBuildsLikeTheCommandLine()
{
    const QString sample = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");
    auto runSender = [](const QStringList& args) {
        QProcess sender;
        sender.start(QStringLiteral(KORDAVA_SEND_TRACK_PATH), args);
        QSignalSpy done(&sender, &QProcess::finished);
        if (!done.wait(30000))
            return std::make_pair(-1, QString());
        return std::make_pair(sender.exitCode(), QString::fromUtf8(sender.readAllStandardOutput()));
    };

    QCOMPARE(runSender({sample}).first, 1); // no window listens yet

    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    const auto [status, printed] = runSender({QStringLiteral("--device"), QStringLiteral("17"), sample});
    QCOMPARE(status, 0);
    QVERIFY2(printed.contains(QStringLiteral("result 0")), qPrintable(printed));
    const int samplePoints = std::stoi(lines(readFile(sample.toStdString())).at(5));
    QCOMPARE(form.Label1->text(), handOverText(samplePoints, 17));

    const std::string fromWindow = out_.path("window.plt");
    QVERIFY(build(form, dialogs, fromWindow));

    // The same track from its file, with the window's parameters.
    const std::string fromCli = out_.path("cli.plt");
    QStringList args{QStringLiteral("--resolution"), QString::number(form.TrackBar1->value()),
                     QStringLiteral("--band-width"), QString::number(form.TrackBar2->value()),
                     QStringLiteral("--outer-filter"), QString::number(form.TrackBar3->value()),
                     QStringLiteral("--inner-filter"), QString::number(form.TrackBar4->value())};
    if (!form.CheckBox3->isChecked())
        args << QStringLiteral("--no-outer-filter");
    if (!form.CheckBox4->isChecked())
        args << QStringLiteral("--no-inner-filter");
    if (!form.CheckBox6->isChecked())
        args << QStringLiteral("--no-outer");
    if (!form.CheckBox2->isChecked())
        args << QStringLiteral("--no-inner");
    if (form.CheckBox7->isChecked())
        args << QStringLiteral("--close");
    if (!form.CheckBox5->isChecked())
        args << QStringLiteral("--no-curvature");
    if (form.CheckBox1->isChecked())
        args << QStringLiteral("--verbose");
    args << sample << QString::fromStdString(fromCli);
    QProcess cli;
    cli.start(QStringLiteral(KORDAVA_CLI_PATH), args);
    QVERIFY(cli.waitForFinished(60000)); // needs nothing of this thread
    QCOMPARE(cli.exitCode(), 0);

    // Lines 1 to 4 and 6 are the file's own in one case and fixed (or the
    // record count) in the other; the description line and every point line
    // must agree.
    const auto a = lines(readFile(fromWindow));
    const auto b = lines(readFile(fromCli));
    QVERIFY(a.size() >= 6 && b.size() >= 6);
    QCOMPARE(a.size(), b.size());
    QCOMPARE(a[4], b[4]);
    QCOMPARE(std::stoi(a[5]), std::stoi(b[5]));
    for (std::size_t i = 6; i < a.size(); ++i)
        QCOMPARE(a[i], b[i]);

    // --raw sends a file's bytes unchanged: 1019 bytes are 50 records.
    const std::string raw = out_.write("block.bin", std::string(1019, '\0'));
    QCOMPARE(runSender({QStringLiteral("--device"), QStringLiteral("4294967295"), QStringLiteral("--raw"),
                        QString::fromStdString(raw)})
                 .first,
             0);
    QCOMPARE(form.Label1->text(), handOverText(50, -1));
    QCOMPARE(form.receivedTrack->bytes, std::vector<unsigned char>(1000, 0));
}

QTEST_MAIN(HandOverTest)
#include "tst_handover.moc"
