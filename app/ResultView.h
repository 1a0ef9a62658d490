#pragma once
// The result of the window's last build, beside the main window: the picture,
// the figures of the command line's summary, and the files the command line
// writes after a build (GeoJSON, KML, WKT, the PNG), through the same code.
// It keeps its place, its size and whether it opens by itself in a settings
// file of its own next to the program.
#include "app/CapturedBuild.h"
#include "app/Dialogs.h"
#include "app/ResultCanvas.h"
#include "results/ZoneExport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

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

    QLabel* statusLabel;
    ResultCanvas* canvas;
    QLabel* figuresLabel;
    QLabel* noteLabel; // what the last button did
    QPushButton *fitButton, *geoJsonButton, *kmlButton, *wktButton, *gisButton, *pngButton, *folderButton;
    QCheckBox* autoOpen;
    // A failed write is said below the buttons only, without a message box
    // that waits for the user (tests).
    bool quietFailures = false;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Runs the command line's after-build step for one file; shows its
    // alerts when the file was not written.
    bool writeLikeCli(AfterBuildRequest options);
    bool askFileName(const QString& extension, const QString& filter, QString& path);
    void showNote(const QString& text, bool failed);
    static bool writtenByOgrName(const QString& path);
    // Why a file was not written, in the note's words.
    static QString failureCause(const platform::WriteFailure& failure, const std::string& path);
    void saveSettings() const;
    static QMargins frameMarginsOf(const QWidget& window);
    void refresh();

    QString settingsPath_;
    DialogSeam& dialogs_;
    std::unique_ptr<CapturedBuild> result_;
    ResultFigures figures_;
    bool placed_ = false;
};
