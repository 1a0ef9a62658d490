/*
 * Turns the wrappers' calls into window messages and the controls' notifications back into
 * callbacks. A create() goes through Control::make, which leaves the wrapper's address in the new
 * window; Control::of reads it back, so that a notification can be passed to command() or
 * scrolled(). Text, check marks and positions live in the windows and are asked for each time. The
 * fields a create() reads, such as place, must be filled before it, and layout() follows to bring
 * the control to the window's DPI.
 */
#include "app/win32/Controls.h"

#include "platform/WindowsText.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace win32 {

using platform::windows::narrow;
using platform::windows::widen;

void Control::setEnabled(bool on)
{
    // Only on a change: a disabled button that is enabled again repaints.
    if (hwnd && enabled() != on)
        ::EnableWindow(hwnd, on ? TRUE : FALSE);
}

void Control::setText(const std::string& utf8)
{
    ::SetWindowTextW(hwnd, widen(utf8).c_str());
}

std::string Control::text() const
{
    // The length leaves out the ending zero, hence the extra character, and may be more than the
    // text needs; the count from the second call trims the string to what was copied.
    const int length = ::GetWindowTextLengthW(hwnd);
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, wide.data(), length + 1)));
    return narrow(wide);
}

// Measures nothing: an autosized label keeps its old size until its next layout() or setText().
void Control::setFont(HFONT font)
{
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Control::layout(int dpi)
{
    ::SetWindowPos(hwnd, nullptr, scaled(place.x, dpi), scaled(place.y, dpi), scaled(place.w, dpi),
                   scaled(place.h, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

Control* Control::of(HWND window)
{
    // The user data is zero until make() fills it, so a notification sent while the window is
    // still being created finds null here.
    return window ? reinterpret_cast<Control*>(::GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

bool Control::make(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style)
{
    // The place goes in unscaled; layout() scales it later, so that a left of 10 becomes 15 at 144
    // dpi.
    hwnd = ::CreateWindowExW(0, windowClass, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.x, place.y,
                             place.w, place.h, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return false;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

// ---- buttons ----

bool ButtonCtrl::create(HWND parent, const std::string& caption)
{
    return make(parent, L"Button", caption, WS_TABSTOP | BS_PUSHBUTTON);
}

void ButtonCtrl::command(WORD code)
{
    // Calling an empty std::function throws, so a button without a handler is passed over.
    if (code == BN_CLICKED && onClick)
        onClick();
}

bool CheckboxCtrl::create(HWND parent, const std::string& caption, bool on)
{
    if (!make(parent, L"Button", caption, WS_TABSTOP | BS_AUTOCHECKBOX))
        return false;
    setChecked(on);
    return true;
}

bool CheckboxCtrl::checked() const
{
    return ::SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckboxCtrl::setChecked(bool on)
{
    ::SendMessageW(hwnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckboxCtrl::command(WORD code)
{
    // An automatic check box flips its mark before it notifies, so checked() is already the new
    // state.
    if (code == BN_CLICKED && onToggled)
        onToggled(checked());
}

// ---- track bars ----

bool TrackbarCtrl::create(HWND parent, int position)
{
    if (!make(parent, TRACKBAR_CLASSW, "", WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS))
        return false;
    ::SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, lo);
    ::SendMessageW(hwnd, TBM_SETRANGEMAX, FALSE, hi);
    ::SendMessageW(hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(tick), 0);
    ::SendMessageW(hwnd, TBM_SETLINESIZE, 0, 1);
    ::SendMessageW(hwnd, TBM_SETPAGESIZE, 0, tick);
    // Comes after the range, because the bar holds a position within it: with hi at 200, a
    // position of 150 sent first would stop at the default maximum of 100.
    setValue(position);
    return true;
}

int TrackbarCtrl::value() const
{
    return static_cast<int>(::SendMessageW(hwnd, TBM_GETPOS, 0, 0));
}

void TrackbarCtrl::setValue(int position)
{
    ::SendMessageW(hwnd, TBM_SETPOS, TRUE, position);
}

void TrackbarCtrl::scrolled(WORD)
{
    // Every notification of a move comes here (line, page, thumb, end); the
    // handler decides whether the position changed.
    if (onMoved)
        onMoved(value());
}

// ---- labels ----

bool StaticCtrl::create(HWND parent, const std::string& text)
{
    // SS_NOTIFY: the label takes the mouse, so that its tooltip shows.
    if (!make(parent, L"Static", "", SS_LEFT | SS_NOPREFIX | SS_NOTIFY | SS_ENDELLIPSIS))
        return false;
    // Set through setText() rather than make(), so that an autosized label is measured at once.
    setText(text);
    return true;
}

int StaticCtrl::textWidth(const std::string& utf8) const
{
    const std::wstring wide = widen(utf8);
    HDC dc = ::GetDC(hwnd);
    // A fresh device context has the system font, so the label's own is selected for measuring and
    // the old one put back before release.
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    return r.right - r.left;
}

// Hides Control::setText, which is not virtual: a call through a Control reference changes the
// text without resizing the label.
void StaticCtrl::setText(const std::string& utf8)
{
    // The text goes in first because layout() reads it back from the window.
    Control::setText(utf8);
    if (autoSize)
        layout(dpi_);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

void StaticCtrl::setColour(bool on, COLORREF c)
{
    if (coloured == on && colour == c)
        return;
    coloured = on;
    colour = c;
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

void StaticCtrl::layout(int dpi)
{
    // Kept for setText(), which has no DPI of its own to lay out with.
    dpi_ = dpi;
    if (!autoSize)
        return Control::layout(dpi);
    // As wide and as high as the text in the control's font, lines and all.
    const std::wstring wide = widen(text());
    HDC dc = ::GetDC(hwnd);
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    ::DrawTextW(dc, wide.empty() ? L" " : wide.c_str(), wide.empty() ? 1 : static_cast<int>(wide.size()), &r,
                DT_CALCRECT | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    // An empty label is measured as one space, which keeps a line's height, but gets no width. The
    // measured width is already in screen pixels, while maxWidth needs scaling: 170 at 144 dpi
    // caps a 300 pixel text at 255.
    int width = wide.empty() ? 0 : r.right - r.left;
    if (maxWidth > 0)
        width = std::min(width, scaled(maxWidth, dpi));
    ::SetWindowPos(hwnd, nullptr, scaled(place.x, dpi), scaled(place.y, dpi), width, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- progress bar ----

bool ProgressCtrl::create(HWND parent)
{
    if (!make(parent, PROGRESS_CLASSW, "", 0))
        return false;
    ::SendMessageW(hwnd, PBM_SETRANGE32, 0, 100);
    setValue(0);
    return true;
}

// A position outside 0 to 100 is held at the nearer end, so 120 shows as 100.
void ProgressCtrl::setValue(int position)
{
    ::SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int ProgressCtrl::value() const
{
    return static_cast<int>(::SendMessageW(hwnd, PBM_GETPOS, 0, 0));
}

} // namespace win32
