/*
 * Shows one build's result at a time: a picture, its figures, and buttons that export zones, save
 * the picture, check recorded trips and search for a band width. showResult takes ownership of the
 * build, and refresh() resets the widgets from it. Exports alter a copy of the build's request and
 * go through writeLikeCli. Accepted trips gather in trips_, are drawn with the zones and feed the
 * tune, which works on tuneThread_ and reports by calls queued to the window's thread. A
 * generation number separates a live tune's calls from a stopped one's, so stopTune must run
 * before result_ is replaced.
 */
#include "app/ResultView.h"

#include "app/Placement.h"
#include "app/ResultSummary.h"
#include "app/WindowTexts.h"
#include "builder/BuildParameters.h"
#include "builder/Build.h"
#include "builder/Potok.h"
#include "formats/OgrFormats.h"
#include "preview/Preview.h"
#include "values/GroundScale.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Keys in the settings file: after a rename the stored value is no longer found and the default
// applies.
const QString GeometryKey = QStringLiteral("View/Geometry");
const QString AutoOpenKey = QStringLiteral("View/OpenAfterBuild");

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

// The widgets have to exist before the settings are read and refresh() runs, since both write to
// them. They are children of the view and are deleted with it.
ResultView::ResultView(const QString& settingsFolder, DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), settingsPath_(settingsFolder + settingsName()), dialogs_(dialogs)
{
    setWindowTitle(QStringLiteral("Результат построения"));
    setObjectName(QStringLiteral("ResultView"));

    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    QPalette palette = statusLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    statusLabel->setPalette(palette);
    statusLabel->hide();
    canvas = new ResultCanvas(this);
    figuresLabel = new QLabel(this);
    figuresLabel->setTextFormat(Qt::PlainText);
    figuresLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figuresLabel->setWordWrap(true);
    // What the last button did: where the file went, or why it did not.
    noteLabel = new QLabel(this);
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteLabel->setWordWrap(true);
    noteLabel->hide();

    auto button = [this](const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(tip);
        return b;
    };
    fitButton = button(QStringLiteral("Показать всё"), QStringLiteral("Вписать весь результат в окно"));
    geoJsonButton = button(QStringLiteral("GeoJSON…"), QStringLiteral("Сохранить зоны в формате GeoJSON"));
    kmlButton = button(QStringLiteral("KML…"), QStringLiteral("Сохранить зоны в формате KML"));
    wktButton = button(QStringLiteral("WKT…"), QStringLiteral("Сохранить зоны в формате WKT"));
    // The formats written through GDAL, under one button: the row keeps its width.
    gisButton = button(QStringLiteral("ГИС…"),
                       QStringLiteral("Сохранить зоны в формате GeoPackage, Shapefile или FlatGeobuf"));
    auto* gisFormats = new QMenu(gisButton);
    // The format is captured by value, because the loop variable is gone by the time an action is
    // triggered. These entries take the same path as the plain export buttons.
    for (const ExportFormat format : {ExportFormat::GeoPackage, ExportFormat::Shapefile, ExportFormat::FlatGeobuf})
        connect(gisFormats->addAction(QString::fromLatin1(exportFormatName(format).name) + QStringLiteral("…")),
                &QAction::triggered, this, [this, format] { exportZones(format); });
    gisButton->setMenu(gisFormats);
    // A child hidden explicitly stays hidden when the view itself is shown, so this one call is
    // enough.
    if (!ogrBuilt())
        gisButton->hide();
    pngButton = button(QStringLiteral("Рисунок PNG…"), QStringLiteral("Сохранить рисунок в формате PNG"));
    folderButton = button(QStringLiteral("Открыть папку"), QStringLiteral("Открыть папку выходного файла"));
    autoOpen = new QCheckBox(QStringLiteral("Открывать после построения"), this);
    tripsButton = button(QStringLiteral("Проверить поездки…"),
                         QStringLiteral("Проверить записанную поездку по зонам: каждая выбранная добавляется"));
    tuneButton = button(QStringLiteral("Подобрать ширину"),
                        QStringLiteral("Найти самую узкую полосу, при которой поездки не вызывают тревог"));
    tripsLabel = new QLabel(this);
    tripsLabel->setTextFormat(Qt::RichText);
    tripsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tripsLabel->setWordWrap(true);
    tripsLabel->hide();
    // The figures are read whole: the picture gives way before they do.
    figuresLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    tripsLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    // Three short rows of buttons: the view stays narrow enough to stand
    // beside the main window on a screen 1366 pixels wide.
    auto* buttons = new QGridLayout;
    QWidget* const rows[3][3] = {{fitButton, folderButton, nullptr},
                                 {geoJsonButton, kmlButton, wktButton},
                                 {gisButton, pngButton, nullptr}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (rows[row][column])
                buttons->addWidget(rows[row][column], row, column);
    // The trips' two, wider, each across the first two columns; the tune shows
    // once there is a trip to tune for, so the figures keep their room.
    buttons->addWidget(tripsButton, 3, 0, 1, 2);
    buttons->addWidget(tuneButton, 4, 0, 1, 2);
    tuneButton->hide();
    // The empty fourth column takes the spare width, so the buttons stay together at the left.
    buttons->setColumnStretch(3, 1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(statusLabel);
    // The canvas alone has a stretch factor, so extra height goes to the picture.
    column->addWidget(canvas, 1);
    column->addWidget(figuresLabel);
    column->addWidget(tripsLabel);
    column->addLayout(buttons);
    column->addWidget(noteLabel);
    column->addWidget(autoOpen);

    connect(fitButton, &QPushButton::clicked, canvas, &ResultCanvas::fit);
    connect(geoJsonButton, &QPushButton::clicked, this, [this] { exportZones(ExportFormat::GeoJson); });
    connect(kmlButton, &QPushButton::clicked, this, [this] { exportZones(ExportFormat::Kml); });
    connect(wktButton, &QPushButton::clicked, this, [this] { exportZones(ExportFormat::Wkt); });
    connect(pngButton, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(folderButton, &QPushButton::clicked, this, &ResultView::openFolder);
    connect(tripsButton, &QPushButton::clicked, this, [this] { checkTrips(); });
    connect(tuneButton, &QPushButton::clicked, this, &ResultView::tune);

    const QSettings settings(settingsPath_, QSettings::IniFormat);
    // A missing key counts as true: the box is ticked until the user clears it.
    autoOpen->setChecked(settings.value(AutoOpenKey, true).toBool());
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    // With no stored geometry, or one that Qt cannot restore, placed_ is false and open() chooses
    // the size, and the place too when it is given a window.
    placed_ = !geometry.isEmpty() && restoreGeometry(geometry);
    // Only now: the settings read above must not be overwritten by their
    // own reading.
    connect(autoOpen, &QCheckBox::toggled, this, [this] { saveSettings(); });
    refresh();
}

ResultView::~ResultView()
{
    // The worker uses members of this object, so it must be joined before they are destroyed.
    stopTune();
    // A view still visible saves here, because once QWidget's destructor runs this class's
    // hideEvent can no longer be called. A view that was hidden has saved already.
    if (isVisible())
        saveSettings();
}

void ResultView::saveSettings() const
{
    QSettings settings(settingsPath_, QSettings::IniFormat);
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(AutoOpenKey, autoOpen->isChecked());
    settings.sync();
}

// Closing the view hides it, so this one place saves after a close as well as after a hide().
void ResultView::hideEvent(QHideEvent* event)
{
    saveSettings();
    QWidget::hideEvent(event);
}

// Without a window to stand beside, the view keeps its restored or default geometry. With one, a
// saved place is given up only when its frame overlaps that window or leaves the available area.
void ResultView::open(const QWidget* beside)
{
    if (!placed_)
        resize(DefaultSize);
    const QScreen* screen = beside ? beside->screen() : nullptr;
    if (screen) {
        // Beside the main window, never over it, and whole within the area
        // of its screen that windows may take, title bar included. Before the
        // view is first shown its frame is not known: the main window's is
        // the same window manager's.
        const QWidget& main = *beside;
        const QMargins margins = isVisible() ? frameMarginsOf(*this) : frameMarginsOf(main);
        const QRect available = screen->availableGeometry();
        const QRect mainFrame = main.frameGeometry();
        // Overlap and fit are tested on whole frames: a client area inside the screen could still
        // have its title bar outside.
        const QRect frame = frameOf(geometry(), margins);
        if (!placed_ || frame.intersects(mainFrame) || !available.contains(frame)) {
            const QSize least = minimumSizeHint().grownBy(margins);
            // Placement works in frame sizes, so the margins are added to both the current size
            // and the least one. Afterwards resize() takes the client size while move() takes the
            // frame's corner. With margins of 8, 31, 8 and 8, a frame of 616 by 639 leaves a
            // client of 600 by 600.
            const QRect to = placeBeside(mainFrame, available, size().grownBy(margins), least, Gap);
            const QRect client = clientOf(to, margins);
            resize(client.size());
            move(to.topLeft());
        }
    }
    placed_ = true;
    show();
    raise();
}

QMargins ResultView::frameMarginsOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // QRect's right() and bottom() are the last pixel inside, for both rectangles, so the
    // differences come out exact. A frame from x 100 to 715 around a client from 108 to 707 gives
    // 8 on the left and 8 on the right.
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The status text is set before refresh(), which without a result leaves the text alone and only
// decides whether the label shows. Dropping the result also disables the export buttons while the
// build runs.
void ResultView::buildStarted()
{
    stopTune();
    result_.reset();
    statusLabel->setText(QStringLiteral("Идёт построение…"));
    refresh();
}

void ResultView::showResult(std::unique_ptr<CapturedBuild> result)
{
    // The old result's tune goes first, or its queued end would be applied to the new result.
    stopTune();
    result_ = std::move(result);
    refresh();
}

// Clears first and then fills in what result_ has, so nothing of an earlier result survives a path
// that returns early. The trips were checked against the old zones and go with them.
void ResultView::refresh()
{
    const bool any = result_ != nullptr;
    const bool zones = any && result_->hasZones();
    // The command line writes no export and no preview of a build that did
    // not complete.
    const bool files = any && resultHasFiles(*result_);
    for (QPushButton* b : {geoJsonButton, kmlButton, wktButton, gisButton, pngButton})
        b->setEnabled(files);
    showNote({}, false);
    // A written file is enough here, even one from a build whose zones cannot be exported.
    folderButton->setEnabled(any && result_->finished().wroteFile);
    fitButton->setEnabled(zones);
    trips_.clear();
    tuneText_.clear();
    tripsButton->setEnabled(files);
    tuneButton->setEnabled(false);
    tuneButton->hide();
    tuneButton->setText(QStringLiteral("Подобрать ширину"));
    tripsLabel->clear();
    tripsLabel->hide();

    figures_ = {};
    if (!any) {
        canvas->setScene({});
        figuresLabel->clear();
        statusLabel->setVisible(!statusLabel->text().isEmpty());
        return;
    }
    const AfterBuildRequest& o = result_->options();
    const FinishedBuild& f = result_->finished();
    figures_.outerPointLines = f.outerPointLines;
    figures_.innerZones = f.innerZones;
    figures_.pointLines = f.pointLines;
    figures_.permittedDeviationMetres = permittedDeviationMetres(o.parameters.bandWidth, o.parameters.resolution);
    figures_.resolution = o.parameters.resolution;
    figures_.bandWidth = o.parameters.bandWidth;
    figures_.output = QString::fromStdString(o.output);
    // Put together as resultFiguresText does it; a change of wording there has to be repeated
    // here.
    if (!result_->trackSize().empty()) {
        std::string track = window_texts::TrackFigures + result_->trackSize();
        if (result_->part() > 0)
            track += window_texts::builtPart(result_->part(), result_->fileParts());
        figures_.track = QString::fromStdString(track);
    }
    if (zones) {
        // Measured once and passed on to resultFiguresText below. Without zones it stays unset,
        // and the text leaves the corridor out.
        figures_.corridor = measuredCorridor(o, f, result_->zones());
        canvas->setScene(previewScene(o, f, result_->zones()));
    } else {
        canvas->setScene({});
    }

    // How the build ended and what went wrong; the summary's figures. The
    // Windows view shows the same words.
    statusLabel->setText(QString::fromStdString(resultStatusText(*result_)));
    statusLabel->setVisible(!statusLabel->text().isEmpty());
    figuresLabel->setText(QString::fromStdString(resultFiguresText(*result_, figures_.corridor)));
}

bool ResultView::askFileName(const QString& extension, const QString& filter, QString& path)
{
    FileDialogState state;
    const QFileInfo output(figures_.output);
    state.fileName = output.absolutePath() + QLatin1Char('/') + output.completeBaseName() + QLatin1Char('.') + extension;
    state.filter = filter;
    state.defaultSuffix = extension;
    state.confirmOverwrite = true;
    if (!dialogs_.execSave(this, state))
        return false;
    path = state.fileName;
    return true;
}

// True only when the file was written. A cancelled dialog gives false and leaves the last note
// standing.
bool ResultView::exportZones(ExportFormat format)
{
    if (!result_)
        return false;
    // The extension names the format, as it does on the command line.
    const ExportFormatName& named = exportFormatName(format);
    const QString extension = QString::fromLatin1(named.extension);
    const QString filter = QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(named.name), extension);
    QString path;
    if (!askFileName(extension, filter, path))
        return false;
    // A copy is altered, so the request kept with the result stays as the build had it and the
    // next export starts from the same point. The list is replaced, not extended: one click writes
    // one export.
    AfterBuildRequest options = result_->options();
    options.exports = {path.toStdString()};
    return writeLikeCli(std::move(options));
}

bool ResultView::savePicture()
{
    QString path;
    if (!result_ || !askFileName(QStringLiteral("png"), QStringLiteral("PNG (*.png)"), path))
        return false;
    AfterBuildRequest options = result_->options();
    options.preview = path.toStdString();
    // Qt's picture, linked here: it has the bytes of --preview.
    options.writePreview = [](const PreviewScene& scene, const std::string& to, platform::WriteFailure& failure) {
        return writePreview(scene, to, failure);
    };
    return writeLikeCli(std::move(options));
}

// Dereferences result_, so a caller has to check it first, as both do. The note is shown either
// way; quietFailures only leaves out the message box, which holds the call up until it is
// dismissed.
bool ResultView::writeLikeCli(AfterBuildRequest options)
{
    const ResultNote note = writeResultFile(*result_, options);
    const QString text = QString::fromStdString(note.text);
    showNote(text, note.failed);
    if (note.failed && !quietFailures)
        QMessageBox::warning(this, windowTitle(), text);
    return !note.failed;
}

// An empty text hides the label, which is how refresh() and addTrip() clear an older note.
void ResultView::showNote(const QString& text, bool failed)
{
    QPalette palette = noteLabel->palette();
    palette.setColor(QPalette::WindowText, failed ? QColor(200, 0, 0) : QColor(0, 128, 0));
    noteLabel->setPalette(palette);
    noteLabel->setText(text);
    noteLabel->setVisible(!text.isEmpty());
}

void ResultView::openFolder()
{
    if (!result_)
        return;
    const QString folder = QFileInfo(figures_.output).absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        showNote(QStringLiteral("Открыта папка: %1").arg(folder), false);
    else
        showNote(QStringLiteral("Папку не открыть: нет программы для просмотра папок (%1)").arg(folder), true);
}

// ---- trips ----

bool ResultView::checkTrips()
{
    FileDialogState state;
    state.initialDir = QFileInfo(QString::fromStdString(result_ ? result_->options().input : std::string())).absolutePath();
    state.filter = trackFileFilter();
    if (!dialogs_.execOpen(this, state))
        return false;
    return addTrip(state.fileName);
}

// Needs a completed build with zones, the same condition as resultHasFiles(). A refusal at this
// point leaves no note, while a file that cannot be used leaves a red one. Nothing looks for
// duplicates: a file chosen twice is listed twice.
bool ResultView::addTrip(const QString& path)
{
    if (!result_ || !result_->hasZones() || !result_->finished().succeeded)
        return false;
    const std::string trip = path.toStdString();
    const ZoneIndex index(zonePolygons(result_->zones()));
    const PlaneFrame& frame = result_->finished().frame;
    CheckedTrip checked{trip, {}, {}};
    TripChecker checker(index, 1);
    std::string error;
    // Degrees to whole micro-degrees, rounded to the nearest: 37.6184231 becomes 37618423. Even
    // 180 degrees gives only 180000000, well within 32 bits.
    const auto micro = [](double degrees) { return static_cast<std::int32_t>(std::llround(degrees * 1e6)); };
    const bool read = readTrip(trip, ogrTrackReader(), [&](const TripFix& fix) {
        // The count is taken before add() so that a change across the call marks this very fix as
        // violating.
        const std::int64_t before = checker.violating();
        checker.add(fix);
        // The fix goes through the build's own frame, so that the trip lies in the same plane as
        // the zones it is drawn with.
        const PlanePoint at = frame(GeoPoint{micro(fix.lon), micro(fix.lat)});
        checked.picture.fixes.push_back(at);
        if (checker.violating() != before)
            checked.picture.violating.push_back(at);
    }, error);
    checked.result = checker.finish();
    // A file that reads well but holds no fix is refused too, and needs a cause of its own here; a
    // failed read keeps the reader's.
    if (read && checked.result.fixes == 0)
        error = "нет точек";
    if (!read || checked.result.fixes == 0) {
        showNote(QStringLiteral("Поездка не проверена: %1: %2").arg(path, QString::fromStdString(error)), true);
        return false;
    }
    // Stored only after the checks above, so a refused file leaves the picture and the earlier
    // trips as they were.
    trips_.push_back(std::move(checked));
    showNote({}, false);
    showTrips();
    return true;
}

// One line for each trip in the order of trips_; showTrips() picks the colours by that order.
QStringList ResultView::tripLines() const
{
    QStringList lines;
    for (const CheckedTrip& t : trips_) {
        const TripResult& r = t.result;
        lines << QStringLiteral("%1: точек %2, вне разрешённой зоны %3, в запретных зонах %4, тревог %5, "
                                "не более %6 м за границей")
                     .arg(QFileInfo(QString::fromStdString(t.path)).fileName())
                     .arg(r.fixes)
                     .arg(r.outside)
                     .arg(r.forbidden)
                     .arg(r.alarms.size())
                     .arg(number(r.maxExcursionMetres, 1));
    }
    return lines;
}

void ResultView::showTrips()
{
    // The scene is built afresh from the result and then given the whole of trips_, so a call
    // after each new trip doubles nothing. setScene() also fits the picture again, which ends any
    // zoom or pan.
    PreviewScene scene = previewScene(result_->options(), result_->finished(), result_->zones());
    for (const CheckedTrip& t : trips_)
        scene.trips.push_back(t.picture);
    canvas->setScene(std::move(scene));
    QString html;
    const QStringList lines = tripLines();
    // Line i describes trips_[i] and takes colour i. The label shows rich text and a file name may
    // hold an ampersand or an angle bracket, hence the escaping.
    for (int i = 0; i < lines.size(); ++i)
        html += QStringLiteral("%1<span style=\"color:%2\">&#9632;</span> %3")
                    .arg(i ? QStringLiteral("<br>") : QString(), tripColour(static_cast<std::size_t>(i)).name(),
                         lines[i].toHtmlEscaped());
    tripsLabel->setText(html);
    tripsLabel->setVisible(!trips_.empty());
    // The tune builds from the track file again: a handed-over track is gone.
    tuneButton->setEnabled(!trips_.empty() && !result_->options().input.empty());
    tuneButton->setVisible(!trips_.empty());
}

// One button starts and stops the search. A press during a run only sets the flag and returns, so
// the window does not wait; the button stays disabled until tuneEnded() arrives.
void ResultView::tune()
{
    if (tuneRunning()) {
        cancelTune_ = true;
        tuneButton->setEnabled(false);
        return;
    }
    if (!result_ || trips_.empty() || result_->options().input.empty())
        return;
    TuneRequest request;
    request.resolution = result_->options().parameters.resolution;
    // The order matters: tuneEnded() uses the positions in stillAlarming to look the trips up in
    // trips_.
    for (const CheckedTrip& t : trips_)
        request.trips.push_back(t.path);
    request.foreign = ogrTrackReader();
    // Copied for the worker, so that it never reads result_, which belongs to the window's thread.
    const BuildParameters parameters = result_->options().parameters;
    const std::string input = result_->options().input;
    // Has to be cleared before the thread starts, or a flag left from the last stop would end the
    // new run at once.
    cancelTune_ = false;
    tuneButton->setText(QStringLiteral("Остановить подбор"));
    tripsButton->setEnabled(false);
    showNote(QStringLiteral("Подбор ширины…"), false);
    // Each run takes a new number and its queued calls carry a copy. A call whose number is no
    // longer the current one does nothing.
    const unsigned generation = ++tuneGeneration_;
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // run must have been joined by tuneEnded() or stopTune().
    tuneThread_ = std::thread([this, request, parameters, input, generation] {
        // The track is read once and each width built from it in memory.
        std::string error;
        const std::optional<ReadTrack> track = readTrackFile(input, parameters.part, ogrTrackReader(), error);
        // Gives the zones for one width, or nothing when the track was not read or the build did
        // not succeed. cutShort is set before the success test, so an incomplete build is reported
        // even when it yields no zones.
        const auto buildAt = [&](int width, bool& cutShort) -> std::optional<WrittenZones> {
            cutShort = false;
            if (!track)
                return std::nullopt;
            // A copy for each width: only the band differs from the build on show.
            BuildParameters p = parameters;
            p.bandWidth = width;
            BuiltZones built = build(*track, p, nullptr, &cancelTune_);
            cutShort = built.incomplete();
            if (!built.succeeded())
                return std::nullopt;
            return std::move(built.zones);
        };
        // Called on the worker, where widgets must not be touched, so the note is queued to the
        // window's thread. The number is compared on delivery, since a stop may come between
        // queuing and delivery.
        const auto row = [this, generation](const TuneRow& r) {
            QMetaObject::invokeMethod(this, [this, generation, width = r.bandWidth] {
                if (generation == tuneGeneration_)
                    showNote(QStringLiteral("Подбор ширины: полоса %1 из %2…").arg(width).arg(BandWidthRange.hi), false);
            }, Qt::QueuedConnection);
        };
        TuneResult result = tuneBandWidth(request, buildAt, row, &cancelTune_);
        // The worker's last act, so the join in tuneEnded() has next to nothing to wait for. The
        // lambda is mutable because it moves the result out of its capture.
        QMetaObject::invokeMethod(
            this, [this, generation, result = std::move(result)]() mutable { tuneEnded(std::move(result), generation); },
            Qt::QueuedConnection);
    });
}

void ResultView::tuneEnded(TuneResult result, unsigned generation)
{
    // This test must come before the join: after a stop, tuneThread_ may already hold a newer run,
    // and joining that would freeze the window until it ended.
    if (generation != tuneGeneration_ || !result_)
        return; // stopped by a new build or result: its view is gone
    if (tuneThread_.joinable())
        tuneThread_.join();
    tuneButton->setText(QStringLiteral("Подобрать ширину"));
    tuneButton->setEnabled(!trips_.empty());
    tripsButton->setEnabled(true);
    const std::optional<int> width = result.bandWidth();
    // Tested first, so that a width held by a stopped search is not presented as its answer.
    if (result.cancelled) {
        tuneText_ = QStringLiteral("Подбор ширины остановлен");
    } else if (!width) {
        tuneText_ = QStringLiteral("Подбор ширины: ни одна ширина полосы не дала целых зон");
    } else {
        const QString deviation = QString::number(permittedDeviationMetres(*width, result_->options().parameters.resolution));
        if (result.chosen) {
            tuneText_ = QStringLiteral("Подобрана ширина полосы %1 (отклонение не более %2 м): самая узкая без тревог")
                            .arg(*width)
                            .arg(deviation);
        } else {
            QStringList alarming;
            for (std::size_t i : result.stillAlarming)
                alarming << QFileInfo(QString::fromStdString(trips_[i].path)).fileName();
            tuneText_ = QStringLiteral("Тревоги при любой ширине; при самой широкой, %1, тревожат: %2")
                            .arg(*width)
                            .arg(alarming.join(QStringLiteral(", ")));
        }
    }
    // Red for anything short of a width without alarms.
    showNote(tuneText_, result.cancelled || !result.chosen);
    // A width is passed on even when some trips still alarm, but not after a cancel. tuneFinished
    // follows in either case, though not for a run dropped by the test at the top.
    if (width && !result.cancelled)
        emit bandWidthTuned(*width);
    emit tuneFinished();
}

// Returns only once the worker is gone. The join blocks the window's thread but cannot deadlock,
// because the worker queues its calls and does not wait for them. Which buttons are enabled is
// left to refresh(), which buildStarted() and showResult() call next.
void ResultView::stopTune()
{
    if (!tuneThread_.joinable())
        return;
    // Calls queued before the join are delivered after it, and the raised number makes them do
    // nothing.
    ++tuneGeneration_;
    cancelTune_ = true;
    tuneThread_.join();
    tuneButton->setText(QStringLiteral("Подобрать ширину"));
}
