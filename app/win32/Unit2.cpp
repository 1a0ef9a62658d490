/*
 * Creates one fixed-size popup window, gives it six text labels and draws two logos on it at each
 * WM_PAINT. The constructor passes `this` through CreateWindowExW; windowProc stores it in the
 * window's user data and hands later messages to the object. showModal disables the owner and runs
 * a message loop of its own until WM_CLOSE clears shown_, then hides the window, so one object
 * serves many showings. Logo coordinates are written for 96 dpi and scaled by dpi_, which the
 * constructor reads before it makes the window.
 */
#include "app/win32/Unit2.h"

#include "app/AboutTexts.h"

#include <cmath>
#include <iterator>
#include <string>

TForm2* Form2 = nullptr;

namespace {

constexpr const wchar_t* ClassName = L"TForm2";
// The box's outer size, frame included.
constexpr int OuterWidth = 376, OuterHeight = 367;
// Image1, the host program's logo, at 96 dpi; Image2, the project's, stands
// at the box's top left corner.
constexpr win32::Place Image1{176, 256, 185, 73};

// Label1's lines are separated by line feeds; a static control breaks lines
// at a carriage return and line feed.
std::string windowsLines(const char* text)
{
    // "a\nb" comes out as "a\r\nb". The input must hold bare line feeds, since a carriage return
    // already there would be doubled.
    std::string lines;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            lines += '\r';
        lines += *c;
    }
    return lines;
}

// The caller owns the font: drawText deletes its own after each use, while the constructor keeps
// one in font_ for the labels.
HFONT makeFont(int pixels, int weight, int dpi)
{
    // The minus sign asks for a character height; a positive value would be taken as the cell
    // height, internal leading included, and give smaller letters.
    return ::CreateFontW(-win32::scaled(pixels, dpi), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         L"MS Sans Serif");
}

// `pixels` is a size at 96 dpi that makeFont scales, but `r` must already be in device pixels.
void drawText(HDC dc, const wchar_t* text, int pixels, int weight, COLORREF colour, RECT r, int dpi)
{
    const HFONT font = makeFont(pixels, weight, dpi);
    // The previous font goes back into the DC before the new one is deleted, because GDI objects
    // must not be deleted while selected.
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::SetTextColor(dc, colour);
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text, -1, &r, DT_LEFT | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
}

// A track with the band drawn round it: the permitted zone's outline in
// green, a forbidden hole in red, as the program's own output looks.
void drawProjectLogo(HDC dc, int dpi)
{
    // Rounds to the nearest pixel, halves away from zero: at 144 dpi s(14) is 21, and s(13), 19.5
    // before rounding, is 20.
    const auto s = [dpi](double v) { return static_cast<int>(std::lround(v * dpi / 96.0)); };
    // The last point repeats the first because Polyline does not close a figure.
    const POINT track[] = {{s(14), s(52)}, {s(22), s(18)}, {s(44), s(12)}, {s(64), s(22)},
                           {s(70), s(40)}, {s(52), s(58)}, {s(36), s(54)}, {s(14), s(52)}};
    // The pen is geometric since round ends and joins, and styles with a width above one, need
    // that kind.
    const auto stroke = [&](int width, COLORREF colour, int style) {
        LOGBRUSH brush{BS_SOLID, colour, 0};
        const HPEN pen = ::ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_ROUND | PS_JOIN_ROUND, s(width), &brush, 0,
                                        nullptr);
        const HGDIOBJ old = ::SelectObject(dc, pen);
        ::Polyline(dc, track, static_cast<int>(std::size(track)));
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    };
    // The order makes the band: the 13-wide pale stroke covers the middle of the 16-wide green one
    // and leaves about 1.5 of green on each side, then the thin track goes on top.
    stroke(16, RGB(0, 128, 0), PS_SOLID);
    stroke(13, RGB(210, 230, 210), PS_SOLID);
    stroke(1, RGB(60, 60, 60), PS_SOLID);
    const HPEN red = ::CreatePen(PS_SOLID, s(2), RGB(255, 0, 0));
    const HBRUSH pink = ::CreateSolidBrush(RGB(255, 225, 225));
    const HGDIOBJ oldPen = ::SelectObject(dc, red);
    const HGDIOBJ oldBrush = ::SelectObject(dc, pink);
    ::Ellipse(dc, s(36), s(28), s(52), s(40));
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(red);
    ::DeleteObject(pink);
    // The track's rightmost point is at 70 and half the widest stroke adds 8, so text starting at
    // 90 clears the drawing.
    drawText(dc, L"Кордава", 24, FW_BOLD, RGB(0, 90, 0), {s(90), s(6), s(297), s(40)}, dpi);
    drawText(dc, L"полигон", 20, FW_NORMAL, RGB(40, 40, 40), {s(90), s(40), s(297), s(68)}, dpi);
}

// A dotted route ending at a map pin: the tracking program records where its
// devices have been.
void drawHostLogo(HDC dc, int x, int y, int dpi)
{
    // `x` and `y` arrive in device pixels, so only the offsets inside the logo are scaled here.
    const auto s = [dpi](double v) { return static_cast<int>(std::lround(v * dpi / 96.0)); };
    const HBRUSH blue = ::CreateSolidBrush(RGB(0, 70, 140));
    const HBRUSH red = ::CreateSolidBrush(RGB(200, 40, 40));
    // With no pen the dots and the pin are plain filled shapes without an outline.
    const HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    // Only this selection returns the DC's own brush; later ones return brushes chosen here, so
    // their results are dropped.
    HGDIOBJ oldBrush = ::SelectObject(dc, blue);
    // Each dot reaches from 2 before its point to 3 after it: the first, at 8, runs from 6 to 11
    // across.
    const POINT route[] = {{8, 60}, {18, 54}, {28, 56}, {38, 48}, {46, 40}, {52, 32}};
    for (const POINT& dot : route)
        ::Ellipse(dc, x + s(dot.x - 2), y + s(dot.y - 2), x + s(dot.x + 3), y + s(dot.y + 3));
    ::SelectObject(dc, red);
    // Polygon joins the last corner to the first, so none is repeated. The tip is the first
    // corner, at (58, 30).
    const POINT pin[] = {{x + s(58), y + s(30)}, {x + s(50), y + s(14)}, {x + s(58), y + s(4)}, {x + s(66), y + s(14)}};
    ::Polygon(dc, pin, static_cast<int>(std::size(pin)));
    ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
    ::Ellipse(dc, x + s(55), y + s(9), x + s(61), y + s(15));
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(blue);
    ::DeleteObject(red);
    drawText(dc, L"Кордава", 20, FW_BOLD, RGB(0, 70, 140), {x + s(72), y + s(8), x + s(178), y + s(38)}, dpi);
    // The line feed gives two lines because drawText does not pass DT_SINGLELINE.
    drawText(dc, L"мониторинг\nтранспорта", 11, FW_NORMAL, RGB(60, 60, 60),
             {x + s(72), y + s(38), x + s(178), y + s(66)}, dpi);
}

} // namespace

TForm2::TForm2(HINSTANCE instance)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = ClassName;
    ::RegisterClassExW(&wc);

    HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    const int width = win32::scaled(OuterWidth, dpi_), height = win32::scaled(OuterHeight, dpi_);
    // The work area leaves out the taskbar. If it is 1920 wide from 0 and the box 376, the left
    // edge is at 772.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A dialog border and a close box: not resizable, no minimise or maximise.
    window_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, ClassName, L"О программе", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                work.left + (work.right - work.left - width) / 2,
                                work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr,
                                instance, this);
    // The object stays usable without a window: showModal returns at once and the destructor has
    // nothing to destroy.
    if (!window_)
        return;
    font_ = makeFont(11, FW_NORMAL, dpi_);
    win32::StaticCtrl* const labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    // Entry i here, in `labels` and in about_texts::Labels belongs to the same label, so the three
    // must keep one order and length.
    const int tops[] = {80, 160, 184, 208, 232, 256};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        labels[i]->place = {8, tops[i], 0, 0};
        labels[i]->create(window_, "");
        labels[i]->setFont(font_);
        labels[i]->setText(windowsLines(about_texts::Labels[i]));
    }
}

TForm2::~TForm2()
{
    // The window goes first, taking its child labels with it, so that no control still uses font_
    // when it is deleted.
    if (window_)
        ::DestroyWindow(window_);
    if (font_)
        ::DeleteObject(font_);
}

void TForm2::showModal(HWND owner)
{
    if (!window_)
        return;
    ::SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(window_, SW_SHOW);
    shown_ = true;
    MSG msg;
    while (shown_) {
        // No window filter: the loop also serves messages for the thread's other windows, the
        // disabled owner included.
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            // The program is ending: the main loop must see that too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            // Leaves the loop rather than the method, so the owner is still enabled again below.
            break;
        }
        // A message handled as dialog keyboard input must not be dispatched a second time.
        if (!::IsDialogMessageW(window_, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // The owner first, so that it, not another program, comes to the front.
    ::EnableWindow(owner, TRUE);
    ::ShowWindow(window_, SW_HIDE);
    ::SetActiveWindow(owner);
}

LRESULT CALLBACK TForm2::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<TForm2*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Null for messages that come before WM_NCCREATE; those go to the default handling.
    if (self) {
        switch (message) {
        case WM_CLOSE:
            // Closing only hides the box; it is shown again as it was.
            self->shown_ = false;
            // DefWindowProcW would answer WM_CLOSE by destroying the window.
            return 0;
        case WM_PAINT:
            self->paint();
            return 0;
        case WM_CTLCOLORSTATIC:
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            // The brush fills the label's area and SetBkColor the cells behind its letters; both
            // must match the window's white. A stock brush needs no deleting.
            return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
        default:
            break;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void TForm2::paint()
{
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
    HDC dc = ::BeginPaint(window_, &ps);
    drawProjectLogo(dc, dpi_);
    drawHostLogo(dc, win32::scaled(Image1.x, dpi_), win32::scaled(Image1.y, dpi_), dpi_);
    ::EndPaint(window_, &ps);
}
