#pragma once
// The main window as a native Windows program: the designer's controls as
// the system's common controls, wired to the window's model
// (app/WindowModel.h), which holds the controls' values and every rule that
// couples them; the start and cancel of builds on the worker thread; the
// worker's status lines and progress; and the host's WM_COPYDATA hand-over.
//
// A control's event tells the model what the user did; what the model then
// changed is written back to the controls. Setting a control from code sends
// no notification, so the model's handlers never run twice for one change.
#include "app/WindowModel.h"
#include "app/win32/Controls.h"
#include "app/win32/Dialogs.h"
#include "app/win32/WindowThread.h"
#include "builder/BuildParameters.h"
#include "builder/StatusSink.h"
#include "builder/Types.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class Potok;

class TTrevantForm : public StatusSink {
    WindowModel model_;

public:
    // params: the command-line parameters after the program's name, UTF-8.
    TTrevantForm(HINSTANCE instance, const std::vector<std::string>& params);
    ~TTrevantForm() override;
    TTrevantForm(const TTrevantForm&) = delete;
    TTrevantForm& operator=(const TTrevantForm&) = delete;

    HWND handle() const { return window_; }
    // The message loop's end: the window has been closed.
    bool closed() const { return window_ == nullptr; }

    // ---- controls, named as the designer named them ----
    win32::StaticCtrl StaticText1, StaticText2, StaticText3, StaticText4;
    win32::StaticCtrl Label1, Label2, Label7, Label8, Label9, Label10, Label11;
    win32::ButtonCtrl Button1, Button2, Button3, Button4, Button5;
    // Brings the result view of the last build up again after it was closed.
    win32::ButtonCtrl ResultButton;
    win32::TrackbarCtrl TrackBar1, TrackBar2, TrackBar3, TrackBar4;
    win32::CheckboxCtrl CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7;
    win32::ProgressCtrl ProgressBar1;
    win32::FileDialogState OpenDialog1;
    win32::FileDialogState SaveDialog1;

    // ---- window state ----
    std::string exeFolder; // with its trailing backslash
    Potok* currentWorker = nullptr; // not an owner: the job frees itself
    // Track handed over by the host program; null when none is held. A build
    // shares the block it started with, so a newer message never disturbs it.
    ReceivedTrack receivedTrack;
    WindowModel& model() { return model_; }

    // Writes what the model changed to the controls.
    void showChanges(const Changes& changes);

    // False, with a red line in Label9 and the inputs enabled, when the
    // output is the input track itself: nothing is started or touched.
    bool StartBuild(const std::string& inputName, const std::string& outputName);
    void DisableInputs();
    void EnableInputs();
    void LoadSettings(const std::string& folder);
    bool SaveSettings(const std::string& folder);

    // ---- handlers ----
    void FormCreate();
    void FormClose();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void ResultButtonClick();

    // ---- StatusSink: the build job's status calls, each kind on its line ----
    void showStatus(StatusKind kind, const std::string& text) override;
    void showProgress(int position) override;

    // ---- track hand-over from the host program (Unit1HandOver.cpp) ----
    // Takes WM_COPYDATA on the window's thread: copies its whole records as
    // the received track and answers 0; the build comes later.
    LRESULT ReceiveTrack(const COPYDATASTRUCT* message);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void createWindow(HINSTANCE instance);
    void createControls();
    void layout();
    win32::Control* control(Control c);
    void PotokTerminate(Potok& job);
    void WaitForWorker();
    void showLine(Control label);
    void showAlertLine();
    void showAlert(const std::string& text);
    DialogLocations dialogLocations() const;
    HBRUSH colourLabel(HDC dc, HWND label);

    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    bool closing_ = false;
    BuildParameters startedWith_; // of the running build
    win32::WindowThread thread_;

    // The hand-over: the first window takes the host's messages; a second
    // one passes them on to it (its window handle is in a mapping named
    // after the class, which the first made).
    void startHandOver();
    LRESULT passOn(WPARAM wParam, const COPYDATASTRUCT* message);
    HANDLE handOverMapping_ = nullptr;
    bool firstWindow_ = false;
};
