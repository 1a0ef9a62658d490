// Where the result view opens: beside the main window, never over it, and
// whole within the screen's available area, title bars included. The window
// test runs on one offscreen screen of 1366 x 768 whose windows have frames,
// as a small laptop's.
#include "app/Placement.h"
#include "app/ResultView.h"
#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

using namespace app_testing;
using testing_support::TempDir;

// Checks where a view is placed next to a main frame, first as plain rectangle arithmetic over a
// table of screens, then with a real TTrevantForm and ResultView on the screen that main()
// configures. Both tests hold the view to the same rules: no overlap with the main frame, and
// wholly within the available area. The view's settings file is removed before and after each
// test, so a place remembered earlier cannot decide where the view opens.
class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QFile::remove(exeFolder() + ResultView::settingsName()); }
    void cleanup() { init(); }
    void besideNeverOver_data();
    void besideNeverOver();
    void viewBesideTheWindowOnASmallScreen();
};

void PlacementTest::besideNeverOver_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QString>("side"); // where the view goes
    const QSize main(612, 352);
    // Half of main is (306, 176). On the small screen the centre is (682, 363), so the frame
    // starts at (376, 187) and its last column is 987: 378 columns stay free on the right and 376
    // on the left, less than the wanted 728 but more than the least 300.
    const auto centred = [&](const QRect& screen) { return QRect(screen.center() - QPoint(306, 176), main); };
    const QRect small(0, 0, 1366, 768 - 40);  // a task bar below
    const QRect wide(0, 27, 1600, 1000 - 27); // a panel above
    QTest::newRow("1366x768, centred") << small << centred(small) << "right";
    QTest::newRow("1600x1000, centred") << wide << centred(wide) << "right";
    // The frame starts at column 754 and reaches the screen's last column, so only the left has
    // room.
    QTest::newRow("1366x768, at the right edge") << small << QRect(QPoint(1366 - 612, 100), main) << "left";
    QTest::newRow("1366x768, top left corner") << small << QRect(QPoint(0, 0), main) << "right";
    QTest::newRow("second screen right of the first")
        << QRect(1366, 0, 1920, 1050) << QRect(QPoint(1366 + 1920 - 612, 0), main) << "left";
    // The frame takes the full width, which leaves no column on either side; 548 rows stay free
    // below it, over the least height of 400.
    QTest::newRow("a wide band of a screen") << QRect(0, 0, 1366, 900) << QRect(QPoint(0, 0), QSize(1366, 352))
                                             << "below";
}

void PlacementTest::besideNeverOver()
{
    QFETCH(QRect, available);
    QFETCH(QRect, mainFrame);
    QFETCH(QString, side);
    const QSize wanted(728, 650), least(300, 400);
    const QRect view = placeBeside(mainFrame, available, wanted, least, 8);
    QVERIFY2(!view.intersects(mainFrame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height())));
    QVERIFY(available.contains(view));
    QVERIFY(view.width() >= least.width() && view.height() >= least.height());
    QVERIFY(view.width() <= wanted.width() && view.height() <= wanted.height());
    // QRect's right() and bottom() are the last column and row inside it, so ">" means that no
    // pixel is shared. The overlap check has passed by now, so a view on none of these three sides
    // must lie above.
    const bool right = view.left() > mainFrame.right(), left = view.right() < mainFrame.left();
    const bool below = view.top() > mainFrame.bottom();
    QCOMPARE(right ? "right" : left ? "left" : below ? "below" : "above", side);
}

void PlacementTest::viewBesideTheWindowOnASmallScreen()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    QCOMPARE(available.size(), QSize(1366, 768));
    QVERIFY(form.frameGeometry() != form.geometry()); // frames, as a window manager draws them

    ResultView view(exeFolder(), dialogs, &form);
    const auto check = [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRect frame = view.frameGeometry();
        const QRect mainFrame = form.frameGeometry();
        QVERIFY2(!frame.intersects(mainFrame),
                 qPrintable(QStringLiteral("view %1,%2 %3x%4, main %5,%6 %7x%8")
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                .arg(mainFrame.x()).arg(mainFrame.y()).arg(mainFrame.width()).arg(mainFrame.height())));
        QVERIFY(available.contains(frame));
        // Its last row is on the screen.
        const QRect autoOpen(view.autoOpen->mapToGlobal(QPoint(0, 0)), view.autoOpen->size());
        QVERIFY(available.contains(autoOpen));
    };
    view.open(&form);
    check();
    // A remembered place over the main window is left for one beside it.
    view.setGeometry(form.geometry());
    view.close();
    view.open(&form);
    check();
}

int main(int argc, char** argv)
{
    TempDir dir;
    const std::string config = dir.write("screen.json", R"({"windowFrameMargins": true,
        "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
    // The platform plugin and its screens are set up in the QApplication constructor, so the
    // variable must be set before it. That is why this test has a main() of its own.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
    QApplication app(argc, argv);
    PlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
