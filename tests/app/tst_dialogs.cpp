// Every dialog of the program paints: each is grabbed as it is shown and
// must not come out one colour (a box left black or blank).
#include "app/Dialogs.h"
#include "app/ResultView.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/WindowTexts.h"
#include "formats/OgrFormats.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace app_testing;
using testing_support::TempDir;

namespace {

// Any pixel that differs from the top-left one is enough, so the scan stops at the first
// difference; only a uniform image runs through every row and gives false.
bool paints(QWidget* widget)
{
    // Format_RGB32 carries no transparency, so two pixels compare unequal only when their colours
    // differ.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A widget with no area grabs to a null image, which has no pixel (0, 0) to read.
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Runs `show`, which opens a modal dialog; once the dialog of type T is up,
// `answer` gets it (to grab and close it).
template <class T>
void whenModal(const std::function<void()>& show, const std::function<void(T*)>& answer)
{
    // The timer has to run before show(), because show() blocks in the dialog's own event loop and
    // only returns once the dialog closes. Ticks delivered inside that loop find the dialog and
    // hand it to the answer, which must close it.
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast skips ticks where no modal widget is up or one of another type is on top. The
        // flag is set before the answer runs, so later ticks cannot answer a second time.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && !answered) {
            answered = true;
            answer(dialog);
        }
    });
    poll.start(20);
    show();
    QVERIFY(answered);
}

} // namespace

// Qt Test calls init() and cleanup() around each test slot, so settings saved by one test's window
// do not reach the next.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallToolkitTranslations(*QCoreApplication::instance()); }
    void init() { removeSettings(); }
    void cleanup() { removeSettings(); }

    void windowAndAboutBoxPaint();
    void messageBoxesPaint();
    void fileDialogsAndTheReplaceQuestionPaint();
    void exportOverTheTrackOrTheOutputIsRefused();
};

void DialogsTest::windowAndAboutBoxPaint()
{
    TTrevantForm form({});
    form.show();
    QVERIFY(paints(&form));
    TForm2 about;
    // Form2 points at the local box only for the click; it is cleared below because the box is
    // destroyed when the test ends.
    Form2 = &about;
    whenModal<TForm2>([&] { form.Button4->click(); },
                      [](TForm2* box) {
                          QVERIFY(paints(box));
                          box->close();
                      });
    Form2 = nullptr;
}

void DialogsTest::messageBoxesPaint()
{
    // The start-up guard's box.
    bool shown = false;
    // The throw has to end up in the second callback as a message. The box there is shown without
    // exec(), so nothing has to close it, and the flag catches a callback that never ran.
    RunGuarded([] { throw std::runtime_error("проверка"); },
               [&](const QString& message) {
                   QMessageBox box(QMessageBox::Critical, QStringLiteral("kordava"), message);
                   box.show();
                   QVERIFY(paints(&box));
                   shown = true;
               });
    QVERIFY(shown);

    // The result view, and its box for a file it could not write.
    TempDir dir;
    ScriptedDialogs dialogs;
    dialogs.openName = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");
    TTrevantForm form({}, &dialogs);
    form.Button5Click();
    // The spy exists before the build starts, so the signal cannot be missed.
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = QString::fromStdString(dir.path("out.plt"));
    form.Button1Click();
    QVERIFY(finished.wait(30000));
    QTRY_VERIFY(form.resultView() && form.resultView()->isVisible());
    QVERIFY(paints(form.resultView()));
    QVERIFY(paints(form.resultView()->canvas));
    // The folder is never created, so the write fails: the export must return false and its box
    // must name the path.
    dialogs.saveName = QString::fromStdString(dir.path("no-such-folder/zones.kml"));
    whenModal<QMessageBox>([&] { QVERIFY(!form.resultView()->exportZones(ExportFormat::Kml)); },
                           [](QMessageBox* box) {
                               QVERIFY(box->text().contains(QStringLiteral("no-such-folder/zones.kml")));
                               QVERIFY(paints(box));
                               box->accept();
                           });
}

void DialogsTest::fileDialogsAndTheReplaceQuestionPaint()
{
    TempDir dir;
    // The file has to be on disk already, or the save dialog would have nothing to ask about.
    const std::string existing = dir.write("POLYGON_sample.plt", "old");
    QtDialogSeam seam;
    FileDialogState open;
    open.filter = QStringLiteral("Track file (*.PLT *.plt);;All file (*)");
    open.initialDir = QString::fromStdString(dir.dir());
    whenModal<QFileDialog>([&] { QVERIFY(!seam.execOpen(nullptr, open)); },
                           [](QFileDialog* dialog) {
                               QVERIFY(paints(dialog));
                               dialog->reject();
                           });

    // Save over an existing file: the dialog asks whether to replace it.
    FileDialogState save;
    save.fileName = QString::fromStdString(existing);
    save.filter = QStringLiteral("Polygon file (*.plt)");
    save.defaultSuffix = QStringLiteral("plt");
    save.confirmOverwrite = true;
    bool asked = false;
    whenModal<QFileDialog>([&] { QVERIFY(!seam.execSave(nullptr, save)); },
                           [&](QFileDialog* dialog) {
                               QVERIFY(paints(dialog));
                               // QFileDialog::accept() is protected, so the call goes through
                               // QDialog, where it is public; being virtual, it still runs the
                               // file dialog's version, which raises the question. This nested
                               // wait ends when the question is answered.
                               whenModal<QMessageBox>([&] { static_cast<QDialog*>(dialog)->accept(); },
                                                      [&](QMessageBox* question) {
                                                          asked = true;
                                                          QVERIFY(paints(question));
                                                          question->reject();
                                                      });
                               // Declining the replacement leaves the file dialog open, so it is
                               // rejected as well; that ends execSave() with false.
                               dialog->reject();
                           });
    QVERIFY(asked);
}

// A shapefile's side files count: t.shp would write t.prj, the track.
void DialogsTest::exportOverTheTrackOrTheOutputIsRefused()
{
    if (!ogrBuilt())
        QSKIP("shapefiles are written through GDAL");
    TempDir dir;
    const std::string track = dir.write("t.prj", testing_support::readFile(KORDAVA_EXAMPLES_DIR "/sample.plt"));
    ScriptedDialogs dialogs;
    dialogs.openName = QString::fromStdString(track);
    TTrevantForm form({}, &dialogs);
    form.Button5Click();
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = QString::fromStdString(dir.path("o.dbf"));
    form.Button1Click();
    QVERIFY(finished.wait(30000));
    // Both files are read after the build and before any export, as the baseline for the
    // comparisons at the end.
    const std::string trackBytes = testing_support::readFile(track);
    const std::string outputBytes = testing_support::readFile(dir.path("o.dbf"));
    // The second case is the same clash with the build's result: o.shp comes with o.dbf, which the
    // build has just written.
    const struct {
        const char* exportName;
        const char* said;
    } cases[] = {{"t.shp", window_texts::OutputIsTrack}, {"o.shp", window_texts::ExportIsOutput}};
    for (const auto& c : cases) {
        dialogs.saveName = QString::fromStdString(dir.path(c.exportName));
        whenModal<QMessageBox>([&] { QVERIFY(!form.resultView()->exportZones(ExportFormat::Shapefile)); },
                               [&](QMessageBox* box) {
                                   QVERIFY2(box->text().contains(QString::fromUtf8(c.said)), qPrintable(box->text()));
                                   box->accept();
                               });
        // A refusal must come before any writing, so the .shp itself must not appear either.
        QVERIFY(!QFile::exists(QString::fromStdString(dir.path(c.exportName))));
    }
    QCOMPARE(testing_support::readFile(track), trackBytes);
    QCOMPARE(testing_support::readFile(dir.path("o.dbf")), outputBytes);
}

// Supplies main() with the application object. The .moc include below it is needed because the
// Q_OBJECT class is defined in this .cpp rather than in a header.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
