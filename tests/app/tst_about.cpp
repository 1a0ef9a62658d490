// The about box: its content and places, and its showing by Button4.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "tests/app/AppTestSupport.h"

#include <QTimer>
#include <QtTest>

using namespace app_testing;

// Checks the about box twice on its own, built but never shown, and once through the main form's
// button. The first two tests read the texts, sizes and places the constructor leaves, so they
// need no event loop. The third goes through the global Form2, which it points at a box on its own
// stack.
class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { removeSettings(); }
    void cleanup()
    {
        // The box Form2 pointed at died with the test's scope. Clearing it here rather than in the
        // test also covers a failed check, which returns early.
        Form2 = nullptr;
        removeSettings();
    }
    void contentAndPlaces();
    void everyLineShowsWhole();
    void button4ShowsTheSameBoxModallyEachTime();
};

void AboutTest::contentAndPlaces()
{
    TForm2 about;
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
    QVERIFY(!about.isVisible());
    QCOMPARE(about.minimumSize(), about.maximumSize()); // not resizable
    QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(about.autoFillBackground());
    QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));

    const QStringList purpose = about.Label1->text().split('\n');
    // Guards the indexing below: a failed comparison leaves the test before a missing line is
    // read.
    QCOMPARE(purpose.size(), 4);
    QVERIFY(!purpose[0].isEmpty()); // the author line
    QCOMPARE(purpose[1], QStringLiteral("Программа предназначена для обрисовывания эталонного трека"));
    QCOMPARE(purpose[2], QStringLiteral("разрешённой и запрещённой зоной."));
    QVERIFY(about.Label2->text().contains('@'));
    QVERIFY(about.Label3->text().contains(QStringLiteral("https://")));
    QVERIFY(about.Label4->text().startsWith(QStringLiteral("Телефон")));
    QVERIFY(about.Label5->text().startsWith(QStringLiteral("Факс")));
    QCOMPARE(about.Label6->text(), QStringLiteral("Год выпуска: 2009"));

    QCOMPARE(about.Image2->geometry(), QRect(0, 0, 305, 73));
    QCOMPARE(about.Image2->pixmap().size(), QSize(301, 72));
    QCOMPARE(about.Image1->geometry(), QRect(176, 256, 185, 73));
    QCOMPARE(about.Image1->pixmap().size(), QSize(180, 72));
    const QPoint labelPlaces[] = {{8, 80}, {8, 160}, {8, 184}, {8, 208}, {8, 232}, {8, 256}};
    QLabel* labels[] = {about.Label1, about.Label2, about.Label3, about.Label4, about.Label5, about.Label6};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(labels[i]->pos(), labelPlaces[i]);
}

void AboutTest::everyLineShowsWhole()
{
    TForm2 about;
    const QRect inside = about.rect();
    const QList<QLabel*> controls{about.Image2, about.Label1, about.Label2, about.Label3,
                                  about.Label4, about.Label5, about.Label6, about.Image1};
    for (QLabel* c : controls) {
        QVERIFY2(inside.contains(c->geometry()), qPrintable(c->text()));
        if (!c->text().isEmpty()) {
            // The size hint is the room the text needs in the current font, so a wider font can
            // fail this. The picture labels have no text and skip it.
            QVERIFY2(c->sizeHint().width() <= c->width() && c->sizeHint().height() <= c->height(),
                     qPrintable(c->text()));
        }
        // Rectangles that merely abut do not intersect. Label6 at x 8 shares its row with Image1
        // at x 176, so it may be at most 168 wide.
        for (QLabel* other : controls)
            if (other != c)
                QVERIFY2(!c->geometry().intersects(other->geometry()), qPrintable(c->text() + " / " + other->text()));
    }
}

void AboutTest::button4ShowsTheSameBoxModallyEachTime()
{
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    TForm2 about;
    Form2 = &about;
    const QString texts = about.Label1->text() + about.Label6->text();
    const QString mainBefore = form.Label7->text() + form.Label8->text() + form.Label1->text();

    QStringList seen;
    // The second press shows that closing left the box reusable.
    for (int press = 0; press < 2; ++press) {
        // Runs inside the modal loop, once the box is on screen.
        QTimer::singleShot(0, &about, [&] {
            if (QApplication::activeModalWidget() == &about && about.isVisible())
                seen << about.Label1->text() + about.Label6->text();
            // Outside the condition, so that a box failing the check still closes and click() can
            // return.
            about.close();
        });
        form.Button4->click();
        QVERIFY(!about.isVisible()); // closing only hides it
    }
    // A press whose box was not modal or not visible adds nothing, leaving the list short of two
    // entries.
    QCOMPARE(seen, (QStringList{texts, texts}));
    QCOMPARE(form.Label7->text() + form.Label8->text() + form.Label1->text(), mainBefore);
    QVERIFY(form.Button4->isEnabled());
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
