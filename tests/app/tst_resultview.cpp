// The result view: opened by a build of the window, its figures against the
// command line's summary, its files against the command line's, its picture,
// and its own settings.
#include "app/ResultView.h"
#include "app/Unit1.h"
#include "builder/Texts.h"
#include "formats/OgrFormats.h"
#include "platform/WholeFile.h"
#include "tests/app/AppTestSupport.h"
#include "values/GroundScale.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace app_testing;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

const QString SampleTrack = QStringLiteral(KORDAVA_EXAMPLES_DIR "/sample.plt");

QString qpath(const TempDir& dir, const char* name)
{
    return QString::fromStdString(dir.path(name));
}

QString viewSettingsPath()
{
    return exeFolder() + ResultView::settingsName();
}

// Builds the sample through the buttons, the save dialog answering with output.
bool buildSample(TTrevantForm& form, ScriptedDialogs& dialogs, const QString& output)
{
    dialogs.openName = SampleTrack;
    form.Button5Click();
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = output;
    form.Button1Click();
    return finished.wait(30000);
}

// Colours in an image, up to `enough`.
int colourCount(const QImage& image, int enough = 3)
{
    QSet<QRgb> seen;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2) {
            seen.insert(rgb.pixel(x, y));
            if (seen.size() >= enough)
                return enough;
        }
    return static_cast<int>(seen.size());
}

} // namespace

// The sample with point lines first..last (from 1) moved `dLat` degrees north.
QString movedTrip(const TempDir& dir, const char* name, int first, int last, double dLat)
{
    QStringList lines = QString::fromStdString(readFile(SampleTrack.toStdString())).split(QLatin1Char('\n'));
    for (int point = first; point <= last; ++point) {
        QString& line = lines[point + 5];
        const int comma = line.indexOf(QLatin1Char(','));
        line = QString::asprintf("%10.6f", line.left(comma).toDouble() + dLat) + line.mid(comma);
    }
    QFile file(qpath(dir, name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    return file.fileName();
}

// Receives the URLs the view hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class ResultViewTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        removeSettings();
        QFile::remove(viewSettingsPath());
    }
    void cleanup() { init(); }

    void buildOpensTheViewWithTheCommandLinesFiguresAndFiles();
    void nothingToShowBeforeABuildAndDuringTheNext();
    void cancelledBuildShowsItsStatus();
    void placeAndSizeAndAutoOpenAreRemembered();
    void tripsAreCheckedDrawnAndTuneTheBandWidthAsTheCommandLine();
};

void ResultViewTest::buildOpensTheViewWithTheCommandLinesFiguresAndFiles()
{
    TempDir dir;
    QProcess cli;
    QStringList args{"--export", qpath(dir, "cli.geojson"), "--export", qpath(dir, "cli.kml"), "--export",
                     qpath(dir, "cli.wkt"), "--preview", qpath(dir, "cli.png"), SampleTrack, qpath(dir, "cli.plt")};
    if (ogrBuilt())
        args = QStringList{"--export", qpath(dir, "cli.fgb")} + args;
    cli.start(QStringLiteral(KORDAVA_CLI_PATH), args);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QString log = QString::fromUtf8(cli.readAllStandardError());
    const QRegularExpression summary(QStringLiteral(
        "summary: built; outer zone (\\d+) point lines, inner zones (\\d+), point lines in all (\\d+), file .*; "
        "corridor ([0-9.]+) to ([0-9.]+) m from the track, permitted deviation (\\d+) m"));
    const QRegularExpressionMatch m = summary.match(log);
    QVERIFY2(m.hasMatch(), qPrintable(log));

    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    form.show();
    QVERIFY(!form.ResultButton->isEnabled());
    QVERIFY(buildSample(form, dialogs, qpath(dir, "POLYGON_sample.plt")));

    ResultView* view = form.resultView();
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->parentWidget() == &form && view->isWindow() && !view->isModal());
    QVERIFY(form.ResultButton->isEnabled());
    QVERIFY(view->statusLabel->isHidden());
    const ResultFigures& f = view->figures();
    QCOMPARE(QString::number(f.outerPointLines), m.captured(1));
    QCOMPARE(QString::number(f.innerZones), m.captured(2));
    QCOMPARE(QString::number(f.pointLines), m.captured(3));
    QVERIFY(f.corridor);
    QCOMPARE(QString::number(f.corridor->nearestMetres, 'f', 1), m.captured(4));
    QCOMPARE(QString::number(f.corridor->farthestMetres, 'f', 1), m.captured(5));
    QCOMPARE(QString::number(f.permittedDeviationMetres), m.captured(6));
    QCOMPARE(f.output, qpath(dir, "POLYGON_sample.plt"));
    for (const QString& shown : {m.captured(1), m.captured(4), m.captured(5), m.captured(6), f.output})
        QVERIFY2(view->figuresLabel->text().contains(shown), qPrintable(view->figuresLabel->text()));
    QVERIFY(colourCount(view->canvas->grab().toImage()) >= 3);

    // Each file: the dialog proposes the output's name with the format's
    // extension, and writes what the command line wrote.
    const struct {
        QPushButton* button;
        const char* extension;
    } files[] = {{view->geoJsonButton, "geojson"}, {view->kmlButton, "kml"}, {view->wktButton, "wkt"},
                 {view->pngButton, "png"}};
    for (const auto& file : files) {
        const QString ext = QLatin1String(file.extension);
        dialogs.saveOffered.clear();
        dialogs.saveName = qpath(dir, "window.") + ext;
        file.button->click();
        QCOMPARE(dialogs.saveOffered, QStringList{qpath(dir, "POLYGON_sample.") + ext});
        if (ext != QLatin1String("png"))
            QVERIFY(exportFormatFor(dialogs.saveOffered[0].toStdString()));
        const std::string written = readFile(dir.path("window." + ext.toStdString()));
        QVERIFY2(!written.empty(), file.extension);
        QVERIFY2(written == readFile(dir.path("cli." + ext.toStdString())), file.extension);
        // The view says where it went.
        QCOMPARE(view->noteLabel->text(), QStringLiteral("Сохранено: ") + dialogs.saveName);
    }
    // A file that cannot be written: why, in Russian, below the buttons.
    view->quietFailures = true;
    dialogs.saveName = qpath(dir, "no-such-folder/window.kml");
    QVERIFY(!view->exportZones(ExportFormat::Kml));
    QVERIFY(view->noteLabel->isVisibleTo(view));
    QVERIFY2(view->noteLabel->text().startsWith(QStringLiteral("Файл не записан: ") + dialogs.saveName + "\n") &&
                 view->noteLabel->text().contains(QString::fromStdString(platform::writeFailureText(ENOENT))) &&
                 !view->noteLabel->text().contains(QLatin1String("cannot")),
             qPrintable(view->noteLabel->text()));
    // The formats written through GDAL, under one button's menu: FlatGeobuf
    // (whose bytes hold no date) stands for the three. Its layer is named
    // after the file: the same name, in a folder of its own.
    if (ogrBuilt()) {
        dialogs.saveOffered.clear();
        QVERIFY(QDir().mkpath(qpath(dir, "window")));
        dialogs.saveName = qpath(dir, "window/cli.fgb");
        const QList<QAction*> formats = view->gisButton->menu()->actions();
        QCOMPARE(formats.size(), 3);
        formats[2]->trigger();
        QCOMPARE(dialogs.saveOffered, QStringList{qpath(dir, "POLYGON_sample.fgb")});
        const std::string written = readFile(dir.path("window/cli.fgb"));
        QVERIFY(!written.empty());
        QVERIFY(written == readFile(dir.path("cli.fgb")));
    }
    // A cancelled dialog writes nothing.
    dialogs.saveOk = false;
    dialogs.saveName = qpath(dir, "cancelled.kml");
    QVERIFY(!view->exportZones(ExportFormat::Kml));
    QVERIFY(!QFile::exists(qpath(dir, "cancelled.kml")));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    view->folderButton->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.dir()))});

    // Closed, it comes back through the main window's button.
    view->close();
    QVERIFY(!view->isVisible());
    form.ResultButton->click();
    QVERIFY(view->isVisible());
}

void ResultViewTest::nothingToShowBeforeABuildAndDuringTheNext()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    QVERIFY(!form.resultView());
    QVERIFY(buildSample(form, dialogs, qpath(dir, "first.plt")));
    ResultView* view = form.resultView();
    QVERIFY(view && view->hasResult());

    // The next build takes the result away until it ends, and the view then
    // shows the new one.
    QSignalSpy finished(&form, &TTrevantForm::buildFinished);
    dialogs.saveName = qpath(dir, "second.plt");
    form.Button1Click();
    QVERIFY(!form.ResultButton->isEnabled());
    QVERIFY(!view->hasResult());
    // Every file button is greyed while nothing is built, "ГИС…" as well.
    for (QPushButton* b : {view->geoJsonButton, view->kmlButton, view->wktButton, view->gisButton, view->pngButton})
        QVERIFY(!b->isEnabled());
    QVERIFY(finished.wait(30000));
    QVERIFY(view->hasResult());
    QCOMPARE(view->figures().output, qpath(dir, "second.plt"));

    // A build that wrote nothing opens nothing.
    view->close();
    dialogs.openName = qpath(dir, "missing.plt");
    form.Button5Click();
    dialogs.saveName = qpath(dir, "third.plt");
    form.Button1Click();
    QVERIFY(finished.wait(30000));
    QVERIFY(!view->isVisible());
    QVERIFY(!view->pngButton->isEnabled());
    QVERIFY(!view->gisButton->isEnabled());
    // It shows why, and no picture, title or scale bar of an empty plane.
    QVERIFY(view->statusLabel->text().contains(QString::fromUtf8(texts::InputNotOpened)));
    QVERIFY(view->canvas->isEmpty());
    QCOMPARE(colourCount(view->canvas->grab().toImage()), 1);
    QVERIFY2(view->figuresLabel->text().startsWith(QStringLiteral("Выходной файл не записан")),
             qPrintable(view->figuresLabel->text()));
}

// Presses Cancel at the hole search's first progress line, when the outer
// zone is written: the inner zones stop early.
class CancellingForm : public TTrevantForm {
public:
    using TTrevantForm::TTrevantForm;
    void showStatus(StatusKind kind, const std::string& t) override
    {
        if (Button3->isEnabled() && kind == StatusKind::Progress)
            Button3->click();
        TTrevantForm::showStatus(kind, t);
    }
};

void ResultViewTest::cancelledBuildShowsItsStatus()
{
    TempDir dir;
    ScriptedDialogs dialogs;
    CancellingForm form({}, &dialogs);
    QVERIFY(buildSample(form, dialogs, qpath(dir, "cancelled.plt")));
    ResultView* view = form.resultView();
    QVERIFY(view && view->hasResult());
    QVERIFY(!view->result()->finished().succeeded);
    QVERIFY(view->figures().outerPointLines > 0);
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->statusLabel->isVisible());
    QVERIFY2(view->statusLabel->text().startsWith(QStringLiteral("Построение отменено; показано то, что записано.")),
             qPrintable(view->statusLabel->text()));
    QVERIFY(!view->result()->problems().empty());
    QVERIFY(view->statusLabel->text().contains(QString::fromStdString(view->result()->problems().back())));
    // What was written is drawn; nothing is exported, as on the command line.
    QVERIFY(!view->canvas->scene().outer.empty());
    QVERIFY(!view->geoJsonButton->isEnabled());
    QVERIFY(view->folderButton->isEnabled());
}

void ResultViewTest::placeAndSizeAndAutoOpenAreRemembered()
{
    ScriptedDialogs dialogs;
    const QByteArray mainSettings = [] {
        TTrevantForm form({});
        form.close();
        return readSettings();
    }();
    QRect placed;
    {
        ResultView view(exeFolder(), dialogs);
        QVERIFY(view.opensByItself()); // on by default
        view.open(nullptr);
        QCOMPARE(view.size(), QSize(720, 620)); // nothing remembered yet
        view.setGeometry(60, 50, 500, 400);
        placed = view.geometry();
        view.autoOpen->setChecked(false);
        view.close();
    }
    QVERIFY(QFile::exists(viewSettingsPath()));
    {
        ResultView view(exeFolder(), dialogs);
        QCOMPARE(view.size(), placed.size());
        QCOMPARE(view.pos(), placed.topLeft());
        QVERIFY(!view.opensByItself());
    }
    // The main window's settings file is not touched.
    QCOMPARE(readSettings(), mainSettings);

    // Off: a build does not open the view; the button does.
    TempDir dir;
    TTrevantForm form({}, &dialogs);
    QVERIFY(buildSample(form, dialogs, qpath(dir, "out.plt")));
    QVERIFY(form.resultView() && !form.resultView()->isVisible());
    form.ResultButton->click();
    QVERIFY(form.resultView()->isVisible());
}

QTEST_MAIN(ResultViewTest)
#include "tst_resultview.moc"

void ResultViewTest::tripsAreCheckedDrawnAndTuneTheBandWidthAsTheCommandLine()
{
    TempDir dir;
    const QString drift = movedTrip(dir, "drift.plt", 701, 720, 0.0003); // 33 m north
    const QString detour = movedTrip(dir, "detour.plt", 701, 720, 0.05);
    ScriptedDialogs dialogs;
    TTrevantForm form({}, &dialogs);
    QVERIFY(buildSample(form, dialogs, qpath(dir, "zones.plt")));
    ResultView& view = *form.resultView();
    QVERIFY(view.tripsButton->isEnabled());
    QVERIFY(!view.tuneButton->isEnabled());

    // The command line's figures for the same trips against the same file.
    QProcess cli;
    cli.start(QStringLiteral(KORDAVA_CLI_PATH),
              {"--zones", qpath(dir, "zones.plt"), "--check", detour, "--check", SampleTrack});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 4);
    const QString log = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(log.contains(QStringLiteral("1500 fixes, 20 outside, 0 in forbidden zones, 1 alarm, up to ")), qPrintable(log));

    dialogs.openName = detour;
    QVERIFY(view.checkTrips());
    dialogs.openName = SampleTrack;
    QVERIFY(view.checkTrips());
    const QStringList lines = view.tripLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("detour.plt: точек 1500, вне разрешённой зоны 20, в запретных зонах 0, "
                                                 "тревог 1, не более ")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("вне разрешённой зоны 0, в запретных зонах 0, тревог 0")),
             qPrintable(lines[1]));
    // Both trips are in the picture: the detour's far fixes widen it.
    QCOMPARE(view.canvas->scene().trips.size(), std::size_t{2});
    QCOMPARE(view.canvas->scene().trips[0].violating.size(), std::size_t{20});
    QVERIFY(view.tuneButton->isEnabled());

    // A file that is no trip is named and adds nothing.
    dialogs.openName = qpath(dir, "missing.plt");
    QVERIFY(!view.checkTrips());
    QVERIFY(view.noteLabel->text().contains(QStringLiteral("missing.plt")));
    QCOMPARE(view.tripLines().size(), 2);

    // The tune of the drifted trip: the slider moves to the command line's choice.
    QProcess tune;
    tune.start(QStringLiteral(KORDAVA_CLI_PATH), {"--check", drift, "--tune", SampleTrack, qpath(dir, "tuned.plt")});
    QVERIFY(tune.waitForFinished(60000));
    const QString tuneLog = QString::fromUtf8(tune.readAllStandardError());
    const QRegularExpressionMatch chosen =
        QRegularExpression(QStringLiteral("tune: band width (\\d+): the narrowest")).match(tuneLog);
    QVERIFY2(chosen.hasMatch(), qPrintable(tuneLog));

    QVERIFY(buildSample(form, dialogs, qpath(dir, "zones.plt")));
    dialogs.openName = drift;
    QVERIFY(view.checkTrips());
    QSignalSpy tuned(&view, &ResultView::bandWidthTuned);
    QSignalSpy finished(&view, &ResultView::tuneFinished);
    view.tune();
    QVERIFY(view.tuneRunning());
    QVERIFY(finished.wait(60000));
    QCOMPARE(tuned.size(), 1);
    QCOMPARE(tuned.front().front().toInt(), chosen.captured(1).toInt());
    QCOMPARE(form.TrackBar2->value(), chosen.captured(1).toInt());
    QVERIFY2(view.tuneText().startsWith(QStringLiteral("Подобрана ширина полосы ") + chosen.captured(1)),
             qPrintable(view.tuneText()));
    // The deviation readout follows the slider.
    QCOMPARE(form.Label8->text(),
             QString::fromStdString(ground::permittedDeviationText(
                 ground::permittedDeviation(chosen.captured(1).toInt(), form.TrackBar1->value()))));
}
