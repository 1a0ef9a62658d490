#pragma once
// The main window as Qt shows it: its widgets, wired to the window's model
// (app/WindowModel.h), which holds the controls' values and every rule that
// couples them; the start and cancel of builds, and the worker's status lines
// and progress passed on to the model.
//
// A widget's signal tells the model what the user did; what the model then
// changed is written back to the widgets with their signals blocked, so the
// model's handlers never run twice for one change.
#include "app/AlertTexts.h"
#include "app/Dialogs.h"
#include "app/QtMainThread.h"
#include "app/WindowModel.h"
#include "builder/BuildParameters.h"
#include "builder/StatusSink.h"
#include "builder/Types.h"
#include "platform/HandOver.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Potok;
class ResultView;

class TTrevantForm : public QWidget, public StatusSink {
    Q_OBJECT
    // First, so that it is made before the window state below names its fields.
    WindowModel model_;

public:
    // params: the command-line parameters after the program name.
    // dialogs: how the open and save dialogs are answered (null: on screen).
    explicit TTrevantForm(const QStringList& params, DialogSeam* dialogs = nullptr, QWidget* parent = nullptr);
    ~TTrevantForm() override;

    // ---- controls, named as the designer named them ----
    QLabel *StaticText1, *StaticText2, *StaticText3, *StaticText4;
    QLabel *Label1, *Label2, *Label7, *Label8, *Label9, *Label10, *Label11;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5;
    QSlider *TrackBar1, *TrackBar2, *TrackBar3, *TrackBar4;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7;
    QProgressBar* ProgressBar1;
    // Not a designer control: opens the result view again. It stands in the
    // free room left of Label8 and moves nothing.
    QPushButton* ResultButton;
    // Not a designer control either: which part of a track of several parts
    // (a GIS file's tracks, segments or lines) the next build takes, 0 for
    // all of them joined in file order. It shows only once a build has read
    // a file of several parts, in the free room right of CheckBox6.
    QSpinBox* PartBox;
    FileDialogState OpenDialog1;
    FileDialogState SaveDialog1;

    // ---- window state ----
    QString exeFolder; // with its trailing delimiter
    // The model's, by the names the window has always given them.
    bool& outputNameProposed;
    bool& inputChosen;
    bool& outputChosen;
    Potok* currentWorker = nullptr; // not an owner: the job frees itself
    // Track handed over by the host program; null when none is held. A build
    // shares the block it started with, so a newer message never disturbs it.
    ReceivedTrack receivedTrack;
    std::int32_t& receivedCount;
    std::uint32_t& deviceNumber;
    bool buildRunning() const { return currentWorker != nullptr; }

    // The bounds of the last track a build drew, and the filter strengths
    // the band-width rule takes: the model's too.
    TrackBounds& trackBounds;
    int& outerFilterStrength;
    int& innerFilterStrength;

    WindowModel& model() { return model_; }
    // Writes what the model changed to the widgets, their signals blocked.
    void showChanges(const Changes& changes);

    // False, with a red line in Label9 and the inputs enabled, when the
    // output is the input track itself: nothing is started or touched.
    bool StartBuild(const QString& inputName, const QString& outputName);
    void DisableInputs();
    void EnableInputs();

    // ---- handlers, connected to the controls; tests may call them ----
    void FormCreate();
    void FormClose();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void ResultButtonClick();

    // The view of the last build's result; null before the first one.
    ResultView* resultView() const { return resultView_; }

    // The build parameters the controls show.
    BuildParameters parameters() const;

    // ---- StatusSink: the build job's status calls, each kind on its line ----
    void showStatus(StatusKind kind, const std::string& text) override;
    virtual void showInputLine(const std::string& text);   // Label1
    virtual void showOutputLine(const std::string& text);  // Label2
    virtual void showAlert(const std::string& text);       // Label9, red
    virtual void showOuterStatus(const std::string& text); // Label10, green
    virtual void showInnerStatus(const std::string& text); // Label11, green
    void showProgress(int position) override;

    // ---- track hand-over from the host program ----
    // Takes the message on the window's thread and keeps its whole records as
    // the received track. Returns the message's result, 0.
    std::uint32_t ReceiveTrack(const platform::CopyData& message);

signals:
    // Emitted by PotokTerminate, after the inputs are enabled again.
    void buildFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void PotokTerminate(Potok& job);
    void WaitForWorker();
    QWidget* widget(Control control) const;
    void showLine(Control label);
    void showAlertLine();
    void showPartBox();
    QColor colourOf(LineKind kind) const;
    void setLabel(QLabel* label, const QString& text);
    QString shortened(const QLabel* label, const QString& text) const;

    std::unique_ptr<DialogSeam> ownDialogs_;
    ResultView* resultView_ = nullptr; // a child window
    BuildParameters startedWith_;      // of the running build, for its result
    bool closing_ = false;             // no result view opens for a window going away
    DialogSeam* dialogs_;
    QtMainThread mainThread_;

    void startHandOver();
    void RefuseTrack(platform::HandOverRefusal reason, std::uint32_t cbData);
    // Declared after mainThread_, which it posts to, so that it goes first.
    std::unique_ptr<platform::HandOverServer> handOver_;
};

// The font of the window and the about box. The designer sizes were made for
// an 8-point (11-pixel) sans; DejaVu Sans Condensed (fonts-dejavu-extra) at
// that pixel height keeps every Russian caption whole in them, where the
// wider DejaVu Sans would clip the check boxes.
QFont WindowFont();
