#pragma once
// The result of the window's last build, beside the main window: the picture,
// the figures of the command line's summary, and the files the command line
// writes after a build (GeoJSON, KML, WKT, the PNG), through the same code.
// It keeps its place, its size and whether it opens by itself in a settings
// file of its own next to the program.
#include "app/CapturedBuild.h"
#include "app/Dialogs.h"
#include "app/ResultCanvas.h"
#include "results/TripCheck.h"
#include "results/Tune.h"
#include "results/ZoneExport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The summary's figures of a build.
struct ResultFigures {
    std::int64_t outerPointLines = 0;
    int innerZones = 0;
    std::int64_t pointLines = 0;
    std::optional<CorridorWidth> corridor;
    int permittedDeviationMetres = 0; // whole metres, as Label8 shows it
    int resolution = 0;
    int bandWidth = 0;
    QString output;
    // "Трек: точек 14263 из 6 частей", and the part built alone; empty when
    // no point was read.
    QString track;
};

class ResultView : public QWidget {
    Q_OBJECT
public:
    // settingsFolder: the program's folder, with its trailing delimiter.
    ResultView(const QString& settingsFolder, DialogSeam& dialogs, QWidget* parent = nullptr);
    ~ResultView() override;

    static QString settingsName() { return QStringLiteral("result-view.ini"); }
    // The size it opens at the first time, room allowing.
    static constexpr QSize DefaultSize{720, 620};
    // Between the view's frame and the main window's.
    static constexpr int Gap = 8;

    // A build has started: the last result is gone.
    void buildStarted();
    // A build has ended; `result` is what it left.
    void showResult(std::unique_ptr<CapturedBuild> result);
    bool hasResult() const { return result_ != nullptr; }
    const CapturedBuild* result() const { return result_.get(); }
    const ResultFigures& figures() const { return figures_; }
    // Shows the view at its remembered place, or beside `beside` (right of
    // it, left, below or above, where the view is largest) when it was never
    // placed or its place would cover the main window or cross its screen's
    // edge.
    void open(const QWidget* beside);
    bool opensByItself() const { return autoOpen->isChecked(); }

    // What the buttons do; false when nothing was written (cancelled, or an
    // error the user has been shown).
    bool exportZones(ExportFormat format);
    bool savePicture();
    void openFolder();

    // "Проверить поездки…": a recorded trip chosen in the open dialog,
    // checked against the zones, drawn over them and its figures shown;
    // each choice adds one. False when none was chosen or it could not be read.
    bool checkTrips();
    bool addTrip(const QString& path);
    // The trips' figures as shown below the picture, one line a trip.
    QStringList tripLines() const;
    // "Подобрать ширину": every band width built at the result's resolution
    // on a thread of its own, the trips checked against each; at the end
    // bandWidthTuned says the narrowest without an alarm. Pressed again while
    // it runs, it stops.
    void tune();
    bool tuneRunning() const { return tuneThread_.joinable(); }
    // The last tune's outcome in words, for the note.
    const QString& tuneText() const { return tuneText_; }

    QLabel* statusLabel;
    ResultCanvas* canvas;
    QLabel* figuresLabel;
    QLabel* noteLabel; // what the last button did
    QPushButton *fitButton, *geoJsonButton, *kmlButton, *wktButton, *gisButton, *pngButton, *folderButton;
    QPushButton *tripsButton, *tuneButton;
    QLabel* tripsLabel;
    QCheckBox* autoOpen;
    // A failed write is said below the buttons only, without a message box
    // that waits for the user (tests).
    bool quietFailures = false;

signals:
    // The tune found a band width (the narrowest without an alarm, or the
    // widest when every one alarms).
    void bandWidthTuned(int bandWidth);
    // A tune has ended, whatever its outcome.
    void tuneFinished();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Runs the command line's after-build step for one file; shows its
    // alerts when the file was not written.
    bool writeLikeCli(AfterBuildRequest options);
    bool askFileName(const QString& extension, const QString& filter, QString& path);
    void showNote(const QString& text, bool failed);
    void saveSettings() const;
    static QMargins frameMarginsOf(const QWidget& window);
    void refresh();

    struct CheckedTrip {
        std::string path;
        TripResult result;
        PreviewTrip picture;
    };
    std::vector<CheckedTrip> trips_;
    void showTrips();
    void stopTune();
    void tuneEnded(TuneResult result, unsigned generation);
    // Counts the tunes started and stopped: what a stopped tune posts after
    // its stop is dropped.
    unsigned tuneGeneration_ = 0;
    std::thread tuneThread_;
    std::atomic<bool> cancelTune_{false};
    QString tuneText_;

    QString settingsPath_;
    DialogSeam& dialogs_;
    std::unique_ptr<CapturedBuild> result_;
    ResultFigures figures_;
    bool placed_ = false;
};
