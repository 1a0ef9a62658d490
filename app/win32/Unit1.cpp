// The main window on Windows, its start-up run modes, and the start and end
// of builds; the rules are the model's.
#include "app/win32/Unit1.h"

#include "app/AlertTexts.h"
#include "app/WindowJob.h"
#include "app/WindowSettings.h"
#include "app/WindowTexts.h"
#include "app/win32/ResultView.h"
#include "app/win32/Unit2.h"
#include "builder/Potok.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/WindowsText.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace {

constexpr const wchar_t* ClassName = L"TTrevantForm";
constexpr int ClientWidth = 610, ClientHeight = 327;
// The system menu and the minimise button; a fixed single border.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The worker's beep, played on the window's thread so that the build does
// not wait for it.
constexpr UINT BeepWanted = WM_APP + 2;
// Label1 and Label2 show a file name shortened to this many pixels (at 96
// dpi); Label9 has the room from its place to the window's right edge.
constexpr int FileNameRoom = 500;
constexpr int Label9Left = 440;

const COLORREF Green = RGB(0, 128, 0);
const COLORREF Red = RGB(255, 0, 0);
// Neither done nor failed: cancelled, cut short, or a warning.
const COLORREF Amber = RGB(176, 96, 0);

using platform::windows::widen;

HFONT windowFont(int dpi)
{
    // "MS Sans Serif" of height -11 at 96 dpi; Cyrillic asked for, so that a
    // face without it is never chosen whatever the system's language.
    return ::CreateFontW(-win32::scaled(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         L"MS Sans Serif");
}

} // namespace

TTrevantForm::TTrevantForm(HINSTANCE instance, const std::vector<std::string>& params)
{
    createWindow(instance);
    thread_.attach(window_);
    createControls();
    model_.inputChosen = model_.outputChosen = model_.outputNameProposed = false;
    exeFolder = platform::executableFolder();
    OpenDialog1.initialDir = exeFolder; // the program's own folder until the settings say otherwise
    LoadSettings(exeFolder);
    startHandOver();

    if (params.size() > 1) {
        DisableInputs();
        StartBuild(params[0], params[1]);
    }
    if (params.size() == 1) {
        DisableInputs();
        if (win32::showSaveDialog(window_, SaveDialog1)) {
            model_.outputNameProposed = true;
            StartBuild(params[0], SaveDialog1.fileName);
        } else {
            EnableInputs();
        }
    }
    FormCreate();
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
}

TTrevantForm::~TTrevantForm()
{
    // A window destroyed without being closed must not leave the job
    // calling into it.
    closing_ = true;
    WaitForWorker();
    platform::setBeepHandler({});
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    if (font_)
        ::DeleteObject(font_);
    if (handOverMapping_)
        ::CloseHandle(handOverMapping_);
}

void TTrevantForm::createWindow(HINSTANCE instance)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName;
    ::RegisterClassExW(&wc);
    // The caption from the start: the host and the tests find the window by
    // its class and read its caption.
    window_ = ::CreateWindowExW(0, ClassName, widen("Кордава полигон " KORDAVA_VERSION_TEXT).c_str(), WindowStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, ClientWidth, ClientHeight, nullptr, nullptr, instance,
                                this);
    if (!window_)
        throw std::runtime_error("the main window could not be created");
    dpi_ = win32::windowDpi(window_);
    font_ = windowFont(dpi_);
    platform::setBeepHandler([window = window_](int frequency, int duration) {
        ::PostMessageW(window, BeepWanted, static_cast<WPARAM>(frequency), static_cast<LPARAM>(duration));
    });
}

void TTrevantForm::createControls()
{
    const WindowModel& m = model_;
    const auto label = [this](win32::StaticCtrl& c, const std::string& text, win32::Place place) {
        c.place = place;
        c.create(window_, text);
    };
    // Static texts keep the designer's size, or the text's where that is
    // wider; labels size themselves to their text.
    const auto staticText = [&](win32::StaticCtrl& c, const std::string& text, win32::Place place) {
        c.autoSize = false;
        label(c, text, place);
    };
    const auto button = [this](win32::ButtonCtrl& c, const std::string& text, win32::Place place) {
        c.place = place;
        c.create(window_, text);
    };
    const auto checkBox = [this, &m](win32::CheckboxCtrl& c, Control id, const std::string& text,
                                     win32::Place place) {
        c.place = place;
        c.create(window_, text, m.checked(id));
        c.setEnabled(m.enabled(id));
        c.onToggled = [this, id](bool on) { showChanges(model_.checkBoxToggled(id, on)); };
    };
    const auto trackBar = [this, &m](win32::TrackbarCtrl& c, Control id, ParameterRange range, int tick,
                                     win32::Place place) {
        c.place = place;
        c.lo = range.lo;
        c.hi = range.hi;
        c.tick = tick;
        c.create(window_, m.position(id));
        // A move by the user: which way it went decides how an odd position
        // is rounded; then the bar's handler runs.
        c.onMoved = [this, id](int position) {
            if (position == model_.position(id))
                return;
            model_.moveStarted(id, position < model_.position(id));
            showChanges(model_.trackBarChanged(id, position));
        };
    };

    staticText(StaticText3, "Входной файл:", {8, 0, 78, 17});
    label(Label1, m.line(Control::Label1).text, {96, 0, 83, 13});
    staticText(StaticText4, "Выходной файл:", {8, 16, 86, 17});
    label(Label2, m.line(Control::Label2).text, {96, 16, 83, 13});
    button(Button5, "Открыть файл", {8, 40, 217, 33});
    button(Button1, "ПОСТРОИТЬ ПОЛИГОН", {8, 88, 217, 33});
    button(Button2, "Настройки по умолчанию", {8, 136, 217, 33});
    button(Button3, "Отмена", {8, 184, 97, 33});
    Button3.setEnabled(m.enabled(Control::Button3));
    button(Button4, "О программе", {128, 184, 99, 33});
    staticText(StaticText1, "Точно (много точек)", {248, 32, 105, 17});
    label(Label7, m.resolutionText(), {384, 32, 81, 13});
    staticText(StaticText2, "Грубо (мало точек)", {496, 32, 99, 17});
    trackBar(TrackBar1, Control::TrackBar1, ResolutionRange, 100, {240, 48, 361, 33});
    button(ResultButton, "Результат…", {240, 85, 110, 18});
    ResultButton.setEnabled(m.enabled(Control::ResultButton));
    label(Label8, m.deviationText(), {360, 88, 138, 13});
    trackBar(TrackBar2, Control::TrackBar2, BandWidthRange, 2, {240, 104, 361, 41});
    checkBox(CheckBox3, Control::CheckBox3, "Фильтр точек внешней зоны", {240, 160, 169, 17});
    checkBox(CheckBox4, Control::CheckBox4, "Фильтр точек внутренней зоны", {416, 160, 185, 17});
    trackBar(TrackBar3, Control::TrackBar3, FilterStrengthRange, 1, {232, 184, 185, 33});
    trackBar(TrackBar4, Control::TrackBar4, FilterStrengthRange, 1, {416, 184, 185, 33});
    checkBox(CheckBox7, Control::CheckBox7, "Замкнуть начало и конец трека", {8, 232, 193, 17});
    checkBox(CheckBox6, Control::CheckBox6, "Строить внешний полигон", {224, 232, 161, 17});
    checkBox(CheckBox1, Control::CheckBox1, "Вывод дополнительной информации", {8, 256, 209, 17});
    checkBox(CheckBox2, Control::CheckBox2, "Строить внутренний полигон", {224, 256, 185, 17});
    checkBox(CheckBox5, Control::CheckBox5, "Учесть  скругление земли", {416, 256, 169, 17});
    label(Label10, "", {8, 280, 0, 13});
    label(Label11, "", {224, 280, 0, 13});
    label(Label9, "", {Label9Left, 280, 0, 13});
    Label9.maxWidth = ClientWidth - Label9Left - 1;
    ProgressBar1.place = {8, 296, 593, 17};
    ProgressBar1.create(window_);

    Button1.onClick = [this] { Button1Click(); };
    Button2.onClick = [this] { Button2Click(); };
    Button3.onClick = [this] { Button3Click(); };
    Button4.onClick = [this] { Button4Click(); };
    Button5.onClick = [this] { Button5Click(); };
    ResultButton.onClick = [this] { ResultButtonClick(); };

    // Label9's tooltip: every alert since the build started.
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    if (tooltip_) {
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(Label9.hwnd);
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    layout();
}

void TTrevantForm::layout()
{
    // The client area and every control at the designer's places, scaled to
    // the window's DPI.
    RECT frame{0, 0, win32::scaled(ClientWidth, dpi_), win32::scaled(ClientHeight, dpi_)};
    ::AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window_, nullptr, work.left + std::max(0L, (work.right - work.left - width) / 2),
                   work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    win32::Control* const all[] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &Label1,    &Label2,
                                   &Label7,      &Label8,      &Label9,      &Label10,     &Label11,   &Button1,
                                   &Button2,     &Button3,     &Button4,     &Button5,     &TrackBar1, &TrackBar2,
                                   &TrackBar3,   &TrackBar4,   &CheckBox1,   &CheckBox2,   &CheckBox3, &CheckBox4,
                                   &CheckBox5,   &CheckBox6,   &CheckBox7,   &ProgressBar1, &ResultButton};
    for (win32::Control* c : all) {
        c->setFont(font_);
        c->layout(dpi_);
    }
    // A static text is at least as wide as its caption needs.
    for (win32::StaticCtrl* c : {&StaticText1, &StaticText2, &StaticText3, &StaticText4}) {
        const int needed = c->textWidth(c->text());
        if (needed > win32::scaled(c->place.w, dpi_))
            ::SetWindowPos(c->hwnd, nullptr, 0, 0, needed, win32::scaled(c->place.h, dpi_),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    showLine(Control::Label1);
    showLine(Control::Label2);
}

void TTrevantForm::FormCreate()
{
    // Centred on the screen (layout), not resizable (the window's style).
    exeFolder = platform::executableFolder();
    LoadSettings(exeFolder);
}

// ---- the settings file ----

DialogLocations TTrevantForm::dialogLocations() const
{
    return {OpenDialog1.initialDir, OpenDialog1.fileName, SaveDialog1.initialDir, SaveDialog1.fileName};
}

void TTrevantForm::LoadSettings(const std::string& folder)
{
    Changes changes;
    const DialogLocations dialogs = loadSettingsFile(model_, folder, dialogLocations(), changes);
    showChanges(changes);
    OpenDialog1.initialDir = dialogs.openFolder;
    OpenDialog1.fileName = dialogs.openName;
    SaveDialog1.initialDir = dialogs.saveFolder;
    SaveDialog1.fileName = dialogs.saveName;
}

bool TTrevantForm::SaveSettings(const std::string& folder)
{
    return saveSettingsFile(model_, folder, dialogLocations());
}

// ---- builds ----

bool TTrevantForm::StartBuild(const std::string& inputName, const std::string& outputName)
{
    if (outputIsTrack(inputName, outputName, receivedTrack != nullptr)) {
        showAlert(window_texts::OutputIsTrack);
        EnableInputs();
        return false;
    }
    startedWith_ = model_.parameters();
    Potok* job = makeWindowJob(thread_, *this, startedWith_, inputName, outputName, receivedTrack,
                               [this](Potok& ended) { PotokTerminate(ended); });
    currentWorker = job;
    resultViewBuildStarted();
    showChanges(model_.buildStarted(startedWith_, receivedTrack != nullptr));
    job->Start();
    return true;
}

void TTrevantForm::DisableInputs()
{
    showChanges(model_.DisableInputs());
}

void TTrevantForm::EnableInputs()
{
    showChanges(model_.EnableInputs());
}

void TTrevantForm::PotokTerminate(Potok& job)
{
    // Cancel goes first, so nothing can reach the job that is about to be
    // freed.
    currentWorker = nullptr;
    showChanges(model_.buildEnded(buildEnding(job, startedWith_), receivedTrack != nullptr));
    // What the result view shows is taken now: the job frees its points when
    // this returns. The view opens by itself only after a build that wrote
    // zones; one in view shows any build's end, also why nothing was written.
    // Nothing opens while the window is closing.
    std::unique_ptr<CapturedBuild> result =
        CapturedBuild::capture(job, startedWith_, job.receivedTrack != nullptr,
                               static_cast<std::int32_t>(model_.deviceNumber), model_.problems());
    // The view keeps every build's result, also one it does not show, for
    // the result button.
    const HWND shown = resultViewWindow();
    const bool show = result->finished().pointLines > 0 || (shown && ::IsWindowVisible(shown));
    if (!closing_)
        openResultView(window_, std::move(result), show);
}

void TTrevantForm::ResultButtonClick()
{
    if (!currentWorker)
        showResultView(window_);
}

void TTrevantForm::WaitForWorker()
{
    // The job is asked to stop, and its calls are served until it has ended;
    // only then may anything it uses go away.
    if (!currentWorker)
        return;
    currentWorker->Terminate();
    MSG msg;
    while (currentWorker) {
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            // No loop is left to serve the job: its calls are served here.
            while (currentWorker)
                if (::PeekMessageW(&msg, window_, win32::WindowThread::CallsWaiting, win32::WindowThread::CallsWaiting, PM_REMOVE))
                    thread_.serve();
                else
                    ::Sleep(1);
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// ---- buttons ----

void TTrevantForm::Button1Click()
{
    // Nothing opened and nothing handed over: there is no track to build,
    // and no output is asked for.
    if (noTrackToBuild(OpenDialog1.fileName, receivedTrack != nullptr)) {
        showAlert(window_texts::NoTrack);
        return;
    }
    DisableInputs();
    if (const std::optional<std::string> proposed =
            model_.proposedOutputName(SaveDialog1.fileName, OpenDialog1.fileName, receivedTrack != nullptr))
        SaveDialog1.fileName = *proposed;
    if (!win32::showSaveDialog(window_, SaveDialog1)) {
        EnableInputs();
    } else if (StartBuild(OpenDialog1.fileName, SaveDialog1.fileName)) {
        model_.outputNameProposed = true;
        model_.outputChosen = true;
    }
}

void TTrevantForm::Button2Click()
{
    showChanges(model_.Button2Click([this] {
        if (!SaveSettings(exeFolder))
            showAlert(window_texts::SettingsNotSaved);
    }));
}

void TTrevantForm::Button3Click()
{
    // Only asks: the job polls the flag and ends by itself, and its end runs
    // PotokTerminate.
    if (currentWorker)
        currentWorker->Terminate();
}

void TTrevantForm::Button4Click()
{
    if (Form2)
        Form2->showModal(window_);
}

void TTrevantForm::Button5Click()
{
    if (!win32::showOpenDialog(window_, OpenDialog1))
        return;
    // A chosen file replaces a handed-over track.
    receivedTrack.reset();
    showChanges(model_.inputOpened(OpenDialog1.fileName));
}

// ---- closing ----

void TTrevantForm::FormClose()
{
    // Closing while a build runs: stop it and wait first, so that the track
    // it reads and the window it reports to outlive it.
    closing_ = true;
    WaitForWorker();
    receivedTrack.reset();
    model_.receivedCount = 0;
    SaveSettings(exeFolder);
}

// ---- status lines ----

void TTrevantForm::showStatus(StatusKind kind, const std::string& text)
{
    switch (kind) {
    case StatusKind::Input:
        return showChanges(model_.showInputLine(text));
    case StatusKind::Output:
        return showChanges(model_.showOutputLine(text));
    case StatusKind::Alert:
        return showAlert(text);
    case StatusKind::Outer:
        return showChanges(model_.showOuterStatus(text));
    case StatusKind::Inner:
    case StatusKind::Progress: // the hole search's progress, beside the bar
        return showChanges(model_.showInnerStatus(text));
    }
}

void TTrevantForm::showProgress(int position)
{
    showChanges(model_.showProgress(position));
}

void TTrevantForm::showAlert(const std::string& text)
{
    showChanges(model_.showAlert(text));
}

// ---- the model shown ----

win32::Control* TTrevantForm::control(Control c)
{
    // The part picker is the Qt window's: a PLT file is one part, and this
    // build reads no other format.
    win32::Control* const controls[] = {&Button1,   &Button2,   &Button3,   &Button4,   &Button5,   &TrackBar1,
                                        &TrackBar2, &TrackBar3, &TrackBar4, &CheckBox1, &CheckBox2, &CheckBox3,
                                        &CheckBox4, &CheckBox5, &CheckBox6, &CheckBox7, nullptr,    &ResultButton,
                                        &Label1,    &Label2,    &Label7,    &Label8,    &Label9,    &Label10,
                                        &Label11,   &ProgressBar1};
    static_assert(std::size(controls) == ControlCount);
    return controls[static_cast<int>(c)];
}

void TTrevantForm::showChanges(const Changes& changes)
{
    if (!changes.any() || !window_)
        return;
    for (int i = 0; i < ControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        win32::Control* w = changes.has(c) ? control(c) : nullptr;
        if (!w)
            continue;
        if (auto* bar = dynamic_cast<win32::TrackbarCtrl*>(w))
            bar->setValue(model_.position(c));
        else if (auto* box = dynamic_cast<win32::CheckboxCtrl*>(w))
            box->setChecked(model_.checked(c));
        switch (c) {
        case Control::Label7:
            Label7.setText(model_.resolutionText());
            break;
        case Control::Label8:
            Label8.setText(model_.deviationText());
            break;
        case Control::Label1:
        case Control::Label2:
        case Control::Label10:
        case Control::Label11:
            showLine(c);
            break;
        case Control::Label9:
            showAlertLine();
            break;
        case Control::ProgressBar1:
            ProgressBar1.setValue(model_.progress());
            break;
        default:
            w->setEnabled(model_.enabled(c));
            break;
        }
    }
}

namespace {

void setLineColour(win32::StaticCtrl& label, LineKind kind)
{
    switch (kind) {
    case LineKind::Done:
        return label.setColour(true, Green);
    case LineKind::Failed:
        return label.setColour(true, Red);
    case LineKind::Warning:
        return label.setColour(true, Amber);
    case LineKind::Plain:
        return label.setColour(false, 0);
    }
}

} // namespace

void TTrevantForm::showLine(Control c)
{
    auto& label = static_cast<win32::StaticCtrl&>(*control(c));
    const StatusLine& line = model_.line(c);
    setLineColour(label, line.kind);
    label.setText(line.shortened ? platform::minimizeName(line.text, win32::scaled(FileNameRoom, dpi_),
                                                          [&](const std::string& s) { return label.textWidth(s); })
                                 : line.text);
}

void TTrevantForm::showAlertLine()
{
    const StatusLine& line = model_.line(Control::Label9);
    setLineColour(Label9, line.kind);
    // A text longer than Label9's room shows in its short form (cut at its
    // end if even that is too long), and the tooltip holds every alert since
    // the build started.
    const int room = win32::scaled(Label9.maxWidth, dpi_);
    Label9.setText(Label9.textWidth(line.text) > room ? ShortAlertText(line.text) : line.text);
    if (tooltip_) {
        std::string all;
        for (const std::string& alert : model_.alerts())
            all += (all.empty() ? "" : "\r\n") + alert;
        const std::wstring tip = widen(all);
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(Label9.hwnd);
        tool.lpszText = const_cast<wchar_t*>(tip.c_str());
        ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

HBRUSH TTrevantForm::colourLabel(HDC dc, HWND label)
{
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    if (const auto* c = dynamic_cast<const win32::StaticCtrl*>(win32::Control::of(label)); c && c->coloured)
        ::SetTextColor(dc, c->colour);
    return ::GetSysColorBrush(COLOR_BTNFACE);
}

// ---- messages ----

LRESULT CALLBACK TTrevantForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<TTrevantForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // An exception must not unwind through the system's code that called
    // us: it is shown, as the platform shows one from a handler, and the
    // program goes on.
    try {
        return self->handle(window, message, wParam, lParam);
    } catch (const std::exception& e) {
        ::MessageBoxW(window, widen(e.what()).c_str(), L"Кордава полигон", MB_OK | MB_ICONERROR);
    } catch (...) {
        ::MessageBoxW(window, L"", L"Кордава полигон", MB_OK | MB_ICONERROR);
    }
    return 0;
}

LRESULT TTrevantForm::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case win32::WindowThread::CallsWaiting:
        thread_.serve();
        return 0;
    case BeepWanted:
        ::Beep(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    case WM_COPYDATA:
        return ReceiveTrack(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_COMMAND:
        if (win32::Control* c = win32::Control::of(reinterpret_cast<HWND>(lParam)))
            c->command(HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        if (win32::Control* c = win32::Control::of(reinterpret_cast<HWND>(lParam)))
            c->scrolled(LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(colourLabel(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the font and every place anew.
        dpi_ = HIWORD(wParam);
        const HFONT old = font_;
        font_ = windowFont(dpi_);
        layout();
        ::DeleteObject(old);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        if (closing_)
            return 0; // closing already, waiting for the job
        FormClose();
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // The rest of the program sees a closed window from now on.
        window_ = nullptr;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
