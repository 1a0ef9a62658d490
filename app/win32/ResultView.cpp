/*
 * Runs the single window that shows a build's result, with all its state in one global View.
 * openResultView takes ownership of a CapturedBuild and creates the window when there is none;
 * refresh then derives the texts, the enabled buttons and the scene from it, layout places the
 * controls and fitCanvas scales the picture to the canvas. The canvas paints from view.scene and
 * view.picture, and zooming and dragging alter the latter. Exports and pictures, clicked or called
 * for, go through writeWithNote, which shows the outcome. The state has no lock, so calls belong
 * on the window's own thread.
 */
#include "app/win32/ResultView.h"

#include "app/PlaceBeside.h"
#include "app/ResultSummary.h"
#include "app/win32/Controls.h"
#include "app/win32/ResultPicture.h"
#include "platform/WindowsText.h"
#include "results/AfterBuild.h"
#include "results/ZoneExport.h"

#include <algorithm>
using std::max;
using std::min;
#include <windows.h>
#include <commdlg.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cmath>
#include <utility>

namespace {

using platform::windows::narrow;
using platform::windows::widen;

constexpr const wchar_t* ViewClass = L"KordavaResultView";
constexpr const wchar_t* CanvasClass = L"KordavaResultCanvas";
constexpr SIZE DefaultSize{720, 620}; // client, as the Qt view opens
// The lengths from here to ButtonWidth are at 96 dots per inch and go through px where they are
// used. LeastSize comes to 3 * 108 + 16 = 340 by 360.
constexpr int Gap = 8;                // between the view's frame and the main window's
constexpr int Pad = 8;
constexpr int ButtonHeight = 26;
constexpr int ButtonWidth = 100;
// The smallest client worth having: the buttons' rows and some picture;
// narrow enough to stand beside the main window centred on a screen 1366
// pixels wide (375 pixels each side).
constexpr SIZE LeastSize{3 * (ButtonWidth + Pad) + 2 * Pad, 360};

const COLORREF FailedColour = RGB(200, 0, 0);
const COLORREF DoneColour = RGB(0, 128, 0);

// Text with "\n" between lines as a static control shows it.
std::wstring controlText(const std::string& utf8)
{
    // Each '\n' gets a '\r' before it, so "a\nb" becomes "a\r\nb". The input must hold bare "\n":
    // a "\r\n" would end up with two '\r'.
    std::wstring text;
    for (const wchar_t c : widen(utf8)) {
        if (c == L'\n')
            text += L'\r';
        text += c;
    }
    return text;
}

// The one view of the process, and its state.
struct View {
    // Set in WM_CREATE and cleared in WM_DESTROY; null means that there is no view to work on.
    HWND window = nullptr;
    HWND main = nullptr;
    HWND status = nullptr, canvas = nullptr, figures = nullptr, note = nullptr;
    HWND fit = nullptr, folder = nullptr, geoJson = nullptr, kml = nullptr, wkt = nullptr, png = nullptr;
    // Owned here, shared by the controls and by textHeight, and deleted in WM_DESTROY.
    HFONT font = nullptr;
    int dpi = 96; // the view's places are given at 96 and scaled to this
    // Picks the note's colour when WM_CTLCOLORSTATIC asks for it.
    bool noteFailed = false;
    // True once place() has positioned the window; from then on its current size is kept.
    bool placed = false;

    // Owned. Null from the start of a build until the next result arrives, so each user of it
    // checks first.
    std::unique_ptr<CapturedBuild> result;
    // Derived from `result` by refresh, so that painting need not compute it again.
    PreviewScene scene;
    PictureView picture;
    bool fitted = true; // follows the canvas's size until the user zooms or pans
    bool dragging = false;
    // The last mouse position handled while dragging, in the canvas's client pixels.
    POINT dragFrom{};
};
View view;

// A length given at 96 dots per inch, at the view's.
int px(int pixels)
{
    return win32::scaled(pixels, view.dpi);
}

// Empty text has no lines, "a\nb" has 2, and a '\n' at the end counts one more.
int lineCount(const std::wstring& text)
{
    return text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
}

// Reads the control's text back and measures it wrapped to the width that layout gives the
// control. It relies on view.window and view.font being set.
int textHeight(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    // One character more for the terminating null that GetWindowTextW writes; it is cut off again
    // below.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    if (text.empty())
        return 0;
    HDC dc = GetDC(control);
    // A fresh device context has the system's font selected, not the control's, so the measure
    // needs the view's font. The old one goes back before the release.
    const HGDIOBJ old = SelectObject(dc, view.font);
    RECT client{};
    GetClientRect(view.window, &client);
    RECT r{0, 0, client.right - 2 * px(Pad), 0};
    // DT_CALCRECT draws nothing and only extends r.bottom. DT_NOPREFIX matches the controls'
    // SS_NOPREFIX, so an '&' is measured as it is shown.
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return std::max<int>(r.bottom, lineCount(text) * px(14));
}

// Top to bottom: the status, the picture taking what is left, the figures,
// two rows of buttons, the note. The figures are read whole: the picture
// gives way before they do.
void layout()
{
    const int pad = px(Pad), buttonWidth = px(ButtonWidth), buttonHeight = px(ButtonHeight);
    RECT client{};
    GetClientRect(view.window, &client);
    const int width = client.right - 2 * pad;
    // A hidden status or note takes no height, and its gap goes with it.
    const int statusHeight = IsWindowVisible(view.status) ? textHeight(view.status) : 0;
    const int figuresHeight = textHeight(view.figures);
    const int noteHeight = IsWindowVisible(view.note) ? textHeight(view.note) : 0;
    const int buttons = 2 * buttonHeight + pad / 2;
    int y = pad;
    MoveWindow(view.status, pad, y, width, statusHeight, TRUE);
    if (statusHeight)
        y += statusHeight + pad;
    // All that stands under the canvas, gaps included. At 96 dots per inch, with a client height
    // of 620, figures of 100 and neither status nor note, this is 100 + 8 + 56 + 8 + 8 = 180,
    // which leaves the canvas 620 - 8 - 180 = 432.
    const int below = figuresHeight + pad + buttons + pad + (noteHeight ? noteHeight + pad : 0) + pad;
    // The canvas keeps 80 pixels even when the rest does not fit; the lower controls then run past
    // the bottom edge.
    const int canvasHeight = std::max<int>(client.bottom - y - below, 80);
    MoveWindow(view.canvas, pad, y, width, canvasHeight, TRUE);
    y += canvasHeight + pad;
    MoveWindow(view.figures, pad, y, width, figuresHeight, TRUE);
    y += figuresHeight + pad;
    // The empty third place of the first row is the PNG button's, which is moved there separately
    // below.
    HWND rows[2][3] = {{view.fit, view.folder, nullptr}, {view.geoJson, view.kml, view.wkt}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            if (rows[row][column])
                MoveWindow(rows[row][column], pad + column * (buttonWidth + pad / 2), y, buttonWidth, buttonHeight, TRUE);
        if (row == 0)
            MoveWindow(view.png, pad + 2 * (buttonWidth + pad / 2), y, buttonWidth, buttonHeight, TRUE);
        y += buttonHeight + pad / 2;
    }
    MoveWindow(view.note, pad, y + pad / 2, width, noteHeight, TRUE);
}

void showNote(const ResultNote& note)
{
    // Set before the text, because the repaint that follows takes the colour from it.
    view.noteFailed = note.failed;
    SetWindowTextW(view.note, controlText(note.text).c_str());
    ShowWindow(view.note, note.text.empty() ? SW_HIDE : SW_SHOWNA);
    // The note's height comes out of the canvas, so a note that appears, goes or changes its
    // length moves the other controls.
    layout();
}

void fitCanvas()
{
    RECT r{};
    GetClientRect(view.canvas, &r);
    // A canvas with no client area counts as 1 by 1 pixel. Marking the picture as fitted makes it
    // follow the canvas's size again after a zoom or a drag.
    view.picture = fitPicture(view.scene, std::max<int>(r.right, 1), std::max<int>(r.bottom, 1), 16, 36);
    view.fitted = true;
    InvalidateRect(view.canvas, nullptr, FALSE);
}

// Brings the whole window in line with view.result, which may be null: then the buttons are
// disabled and the figures and the scene emptied, while the status text stays for the caller to
// replace.
void refresh()
{
    const CapturedBuild* r = view.result.get();
    const bool zones = r && r->hasZones();
    const bool files = r && resultHasFiles(*r);
    for (HWND b : {view.geoJson, view.kml, view.wkt, view.png})
        EnableWindow(b, files);
    EnableWindow(view.folder, r && r->finished().wroteFile);
    EnableWindow(view.fit, zones);
    // An empty note hides the one left from the previous result.
    showNote({});
    if (r) {
        SetWindowTextW(view.status, controlText(resultStatusText(*r)).c_str());
        // zones() is asked for only when hasZones() was true, here and for the scene below.
        const std::optional<CorridorWidth> corridor =
            zones ? measuredCorridor(r->options(), r->finished(), r->zones()) : std::nullopt;
        SetWindowTextW(view.figures, controlText(resultFiguresText(*r, corridor)).c_str());
        view.scene = zones ? previewScene(r->options(), r->finished(), r->zones()) : PreviewScene{};
    } else {
        view.scene = {};
        SetWindowTextW(view.figures, L"");
    }
    ShowWindow(view.status, GetWindowTextLengthW(view.status) > 0 ? SW_SHOWNA : SW_HIDE);
    // The texts are set by now, since layout measures them; fitCanvas comes last because it reads
    // the canvas size that layout has just given.
    layout();
    fitCanvas();
}

// The save dialog for a file of the result, proposed beside the output with
// its own extension.
bool askFileName(const wchar_t* filter, const std::string& extension, std::string& path)
{
    // Needs view.result, which the callers check before they get here.
    std::string proposed = view.result->options().output;
    const std::size_t slash = proposed.find_last_of("\\/");
    const std::size_t dot = proposed.rfind('.');
    // A dot counts only after the last slash. For "kml", "out\track.map" is proposed as
    // "out\track.kml", while "my.maps\track" keeps its folder and becomes "my.maps\track.kml".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        proposed.resize(dot);
    proposed += '.' + extension;
    std::wstring name = widen(proposed);
    // The dialog reads the proposal from this buffer and writes the chosen path into it, so it is
    // made longer than the proposal and padded with nulls.
    name.resize(std::max<std::size_t>(name.size() + 1, MAX_PATH * 4), L'\0');
    const std::wstring suffix = widen(extension);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = view.window;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = suffix.c_str();
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    // False on a cancel as well as on an error of the dialog; `path` is then left as it was.
    if (!GetSaveFileNameW(&dialog))
        return false;
    // c_str() makes the conversion stop at the first null, which leaves the padding out.
    path = narrow(name.c_str());
    return true;
}

// The note shows the outcome in either case. `ask` adds a message box after a failure, which
// blocks until it is answered, so the calls made without a click pass false.
bool writeWithNote(const AfterBuildRequest& options, bool ask)
{
    const ResultNote note = writeResultFile(*view.result, options);
    showNote(note);
    if (note.failed && ask)
        MessageBoxW(view.window, controlText(note.text).c_str(), L"Результат построения", MB_OK | MB_ICONWARNING);
    return !note.failed;
}

void exportClicked(ExportFormat format)
{
    if (!view.result)
        return;
    const ExportFormatName& named = exportFormatName(format);
    // The dialog wants pairs of null-terminated strings with one more null at the end: "KML
    // (*.kml)\0*.kml\0\0" for a format of that name. The nulls are added as characters, because a
    // "\0" literal would append nothing.
    const std::string filter = std::string(named.name) + " (*." + named.extension + ")" + '\0' + "*." + named.extension +
                               '\0' + '\0';
    std::wstring wideFilter(filter.begin(), filter.end()); // ASCII
    std::string path;
    if (askFileName(wideFilter.c_str(), named.extension, path)) {
        // A copy, so that the result keeps its own options; the list of exports is replaced by the
        // one chosen path.
        AfterBuildRequest options = view.result->options();
        options.exports = {path};
        writeWithNote(options, true);
    }
}

void pictureClicked()
{
    std::string path;
    // The literal's own terminator serves as the second null that ends the filter. Without a
    // result the dialog does not open.
    if (view.result && askFileName(L"PNG (*.png)\0*.png\0", "png", path)) {
        AfterBuildRequest options = view.result->options();
        options.preview = path;
        options.writePreview = writePicturePng;
        writeWithNote(options, true);
    }
}

void folderClicked()
{
    if (!view.result)
        return;
    std::string folder = view.result->options().output;
    const std::size_t slash = folder.find_last_of("\\/");
    // "C:\out\track.map" gives "C:\out"; a bare file name has no folder part and stands for the
    // current one.
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    const auto done = reinterpret_cast<INT_PTR>(
        ShellExecuteW(view.window, L"open", widen(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32; the smaller ones are error codes.
    showNote(done > 32 ? ResultNote{"Открыта папка: " + folder, false}
                       : ResultNote{"Папку не открыть: нет программы для просмотра папок (" + folder + ")", true});
}

LRESULT CALLBACK canvasProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r{};
        GetClientRect(window, &r);
        // Drawn off screen and copied in one go: no flicker while dragging.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<int>(r.right, 1), std::max<int>(r.bottom, 1));
        const HGDIOBJ old = SelectObject(memory, bitmap);
        {
            // The inner scope ends the Graphics, and with it its drawing on the bitmap, before the
            // copy to the screen.
            Gdiplus::Graphics g(memory);
            // Only the size is taken over. The centre and the scale stay, so after a resize a
            // zoomed picture keeps the same plane point in its middle.
            view.picture.width = r.right;
            view.picture.height = r.bottom;
            paintPicture(g, view.scene, view.picture);
        }
        BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SIZE:
        if (view.fitted)
            fitCanvas();
        return 0;
    case WM_MOUSEWHEEL: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; // screen coordinates
        ScreenToClient(window, &at);
        // One step of the wheel is WHEEL_DELTA; finer devices send fractions of it. Two steps
        // forward enlarge by 1.25 * 1.25 = 1.5625, one step back gives 0.8.
        const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
        view.picture = zoomPicture(view.picture, std::pow(1.25, notches), at.x, at.y);
        view.fitted = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(window); // the wheel goes to the focused window
        // With the capture the moves and the release arrive here even when the mouse leaves the
        // canvas.
        SetCapture(window);
        view.dragging = true;
        view.dragFrom = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        return 0;
    case WM_MOUSEMOVE:
        if (view.dragging) {
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The centre moves against the mouse so that the grabbed point follows it: at scale 2,
            // 10 pixels to the right lower centreX by 5. The sign is reversed for y, which grows
            // upwards in the plane and downwards on the screen.
            view.picture.centreX -= (at.x - view.dragFrom.x) / view.picture.scale;
            view.picture.centreY += (at.y - view.dragFrom.y) / view.picture.scale;
            view.dragFrom = at;
            view.fitted = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (view.dragging) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure;
            // that message then finds no drag to end. When another window takes the capture, the
            // same message ends the drag.
            view.dragging = false;
            if (message == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Needs view.window as the parent and view.font. The 10 by 10 size is provisional until layout
// runs; for a child window the menu argument carries the id that WM_COMMAND reports.
HWND child(const wchar_t* className, const wchar_t* text, DWORD style, int id)
{
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, view.window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(view.font), FALSE);
    return control;
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // Stored here and not from CreateWindowExW's return, because the children below are
        // created before that call returns.
        view.window = window;
        view.dpi = win32::windowDpi(window);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        // Made before the children, each of which receives it as it is created.
        view.font = CreateFontIndirectW(&metrics.lfMessageFont);
        view.status = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, ResultStatusId);
        view.canvas = child(CanvasClass, L"", WS_BORDER, ResultCanvasId);
        view.figures = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, ResultFiguresId);
        view.note = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, ResultNoteId);
        view.fit = child(L"BUTTON", L"Показать всё", BS_PUSHBUTTON | WS_TABSTOP, ResultFitId);
        view.folder = child(L"BUTTON", L"Открыть папку", BS_PUSHBUTTON | WS_TABSTOP, ResultFolderId);
        view.png = child(L"BUTTON", L"Рисунок PNG…", BS_PUSHBUTTON | WS_TABSTOP, ResultPngId);
        view.geoJson = child(L"BUTTON", L"GeoJSON…", BS_PUSHBUTTON | WS_TABSTOP, ResultGeoJsonId);
        view.kml = child(L"BUTTON", L"KML…", BS_PUSHBUTTON | WS_TABSTOP, ResultKmlId);
        view.wkt = child(L"BUTTON", L"WKT…", BS_PUSHBUTTON | WS_TABSTOP, ResultWktId);
        return 0;
    }
    case WM_SIZE:
        layout();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // Windows first sends this before WM_CREATE, when view.dpi still has its initial 96. The
        // limit applies to the frame, so the client size is enlarged by the borders and the title
        // bar.
        RECT least{0, 0, px(LeastSize.cx), px(LeastSize.cy)};
        AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, 0);
        limits->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Without a background of its own the text lets the returned brush show through. The
        // figures keep the default text colour, and the system's brush is not ours to delete.
        SetBkMode(dc, TRANSPARENT);
        if (control == view.status)
            SetTextColor(dc, FailedColour);
        else if (control == view.note)
            SetTextColor(dc, view.noteFailed ? FailedColour : DoneColour);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case ResultFitId: fitCanvas(); break;
            case ResultFolderId: folderClicked(); break;
            case ResultGeoJsonId: exportClicked(ExportFormat::GeoJson); break;
            case ResultKmlId: exportClicked(ExportFormat::Kml); break;
            case ResultWktId: exportClicked(ExportFormat::Wkt); break;
            case ResultPngId: pictureClicked(); break;
            }
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closed it only hides: the next build's result opens it again.
        ShowWindow(window, SW_HIDE);
        return 0;
    case WM_DESTROY:
        DeleteObject(view.font);
        // Frees the held result and clears the handles, so the next openResultView creates a new
        // window and the other calls find none.
        view = View{};
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerClasses()
{
    // Registered once per process: a second registration under the same names would fail. The
    // outcome is kept for later calls.
    static const bool registered = [] {
        WNDCLASSEXW canvas{};
        canvas.cbSize = sizeof canvas;
        canvas.lpfnWndProc = canvasProcedure;
        canvas.hInstance = GetModuleHandleW(nullptr);
        canvas.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)); // IDC_HAND
        canvas.lpszClassName = CanvasClass;
        // The copy takes over the size and the instance; the fields set below are those that
        // differ. The canvas has no background brush, as it paints its whole area itself.
        WNDCLASSEXW window = canvas;
        window.lpfnWndProc = viewProcedure;
        window.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        window.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        window.lpszClassName = ViewClass;
        window.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        return RegisterClassExW(&canvas) != 0 && RegisterClassExW(&window) != 0;
    }();
    return registered;
}

// From edges to a size: {10, 20, 110, 70} becomes 100 wide and 50 high at (10, 20).
ScreenRect screenRect(const RECT& r)
{
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Beside the main window, never over it, and whole within the work area of
// its screen (task bar left out), title bar included. A place the view
// already has is kept while it covers nothing and stays on the screen.
void place()
{
    RECT mainFrame{}, frame{};
    GetWindowRect(view.main, &mainFrame);
    GetWindowRect(view.window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The screen is that of the main window, so a view left on another screen is brought over.
    GetMonitorInfoW(MonitorFromWindow(view.main, MONITOR_DEFAULTTONEAREST), &monitor);
    const ScreenRect available = screenRect(monitor.rcWork);
    const ScreenRect main = screenRect(mainFrame);
    const ScreenRect now = screenRect(frame);
    // The first placing never stops here, because the position Windows chose at creation does not
    // count as a place.
    if (view.placed && !now.intersects(main) && available.contains(now))
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(view.window, GWL_STYLE));
    RECT wanted{0, 0, px(DefaultSize.cx), px(DefaultSize.cy)}, least{0, 0, px(LeastSize.cx), px(LeastSize.cy)};
    AdjustWindowRectEx(&wanted, style, FALSE, 0);
    AdjustWindowRectEx(&least, style, FALSE, 0);
    // The first time the default client size plus its frame is asked for, later the size the
    // window has now. `least` is the smallest frame handed to placeBeside.
    const ScreenSize size{view.placed ? now.width : wanted.right - wanted.left,
                          view.placed ? now.height : wanted.bottom - wanted.top};
    const ScreenRect to = placeBeside(main, available, size,
                                      ScreenSize{least.right - least.left, least.bottom - least.top}, px(Gap));
    // Neither the stacking order nor the active window changes, so the user can go on working in
    // the main window.
    SetWindowPos(view.window, nullptr, to.left, to.top, to.width, to.height, SWP_NOZORDER | SWP_NOACTIVATE);
    view.placed = true;
}

} // namespace

// Takes the result over even with `show` false: the window is then filled but neither moved nor
// shown. Null means that GDI+, the window classes or the window could not be had, and the result
// is dropped.
HWND openResultView(HWND mainWindow, std::unique_ptr<CapturedBuild> result, bool show)
{
    if (!startGdiplus() || !registerClasses())
        return nullptr;
    if (!view.window) {
        // Owned by the main window: above it, gone with it, no button of its
        // own on the task bar.
        CreateWindowExW(0, ViewClass, L"Результат построения", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                        CW_USEDEFAULT, DefaultSize.cx, DefaultSize.cy, mainWindow, nullptr, GetModuleHandleW(nullptr),
                        nullptr);
        // WM_CREATE sets view.window, so it is still null here if the creation failed.
        if (!view.window)
            return nullptr;
    }
    view.result = std::move(result);
    if (!show) {
        refresh();
        return view.window;
    }
    // Placed first: the picture is fitted to the size the view is given.
    view.main = mainWindow;
    place();
    refresh();
    ShowWindow(view.window, SW_SHOWNOACTIVATE);
    return view.window;
}

// Brings back the existing view with whatever it holds, for instance after it was closed; null
// when there is none.
HWND showResultView(HWND mainWindow)
{
    if (!view.window)
        return nullptr;
    view.main = mainWindow;
    place();
    ShowWindow(view.window, SW_SHOWNOACTIVATE);
    return view.window;
}

void resultViewBuildStarted()
{
    if (!view.window)
        return;
    // Dropped before refresh, which then disables the buttons and empties the picture, so nothing
    // of the old result can be exported during the build.
    view.result.reset();
    refresh();
    SetWindowTextW(view.status, L"Идёт построение…");
    ShowWindow(view.status, SW_SHOWNA);
    // refresh laid the window out before the new status text was set, so its height has to be
    // measured again.
    layout();
}

HWND resultViewWindow()
{
    return view.window;
}

// The export without dialogs: `path` is used as given. False when there is no result or the
// writing failed.
bool resultViewExport(const std::string& path)
{
    if (!view.result)
        return false;
    AfterBuildRequest options = view.result->options();
    options.exports = {path};
    return writeWithNote(options, false);
}

bool resultViewSavePicture(const std::string& path)
{
    if (!view.result)
        return false;
    AfterBuildRequest options = view.result->options();
    options.preview = path;
    // writePicturePng needs GDI+ running; a held result implies that, since openResultView starts
    // it before taking one.
    options.writePreview = writePicturePng;
    return writeWithNote(options, false);
}
