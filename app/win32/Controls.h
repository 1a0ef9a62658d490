#pragma once
// Thin wrappers over the Windows common controls the main window is made of:
// one small class per kind, with the few settings to fill before create(),
// setters and getters over the control's messages, and a std::function per
// event in place of a window procedure's switch. The window routes
// WM_COMMAND and WM_HSCROLL to the control that sent them (each control
// keeps a pointer to its wrapper in GWLP_USERDATA, which the system's
// control classes leave to the application).
//
// Places are the designer's, in pixels at 96 dots per inch; place() scales
// them to the window's DPI.
#include <windows.h>

#include <functional>
#include <string>

namespace win32 {

// A rectangle as the designer gives it: left, top, width, height.
struct Place {
    int x = 0, y = 0, w = 0, h = 0;
};

// Pixels at 96 dots per inch to pixels at `dpi`.
inline int scaled(int pixels, int dpi)
{
    return ::MulDiv(pixels, dpi, 96);
}

// The dots per inch a window is drawn at.
inline int windowDpi(HWND window)
{
    // GetDpiForWindow where the system has it (Windows 10), the screen's
    // otherwise.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi && window)
        if (const UINT dpi = getDpi(window))
            return static_cast<int>(dpi);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

class Control {
public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    HWND hwnd = nullptr;
    Place place; // at 96 dpi

    bool enabled() const { return hwnd && ::IsWindowEnabled(hwnd); }
    void setEnabled(bool on);
    void setText(const std::string& utf8);
    std::string text() const;
    void setFont(HFONT font);
    // Moves the control to its place at `dpi`.
    virtual void layout(int dpi);

    // The wrapper of a control window made here; null for any other.
    static Control* of(HWND window);
    // WM_COMMAND and WM_HSCROLL from this control.
    virtual void command(WORD) {}
    virtual void scrolled(WORD) {}

protected:
    bool make(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style);
};

class ButtonCtrl : public Control {
public:
    std::function<void()> onClick;
    bool create(HWND parent, const std::string& caption);
    void command(WORD code) override;
};

class CheckboxCtrl : public Control {
public:
    // Runs after a click by the user has changed the state; setChecked from
    // code runs nothing.
    std::function<void(bool)> onToggled;
    bool create(HWND parent, const std::string& caption, bool checked);
    bool checked() const;
    void setChecked(bool on);
    void command(WORD code) override;
};

// A horizontal track bar with ticks below it.
class TrackbarCtrl : public Control {
public:
    int lo = 0, hi = 100, tick = 1;
    // Runs when the user moved the thumb (keys, mouse, wheel), with the new
    // position; setValue from code runs nothing.
    std::function<void(int)> onMoved;
    bool create(HWND parent, int position);
    int value() const;
    void setValue(int position);
    void scrolled(WORD code) override;
};

// A label or a static text. A label sizes itself to its text (autoSize);
// `colour` is its text colour when `coloured`.
class StaticCtrl : public Control {
public:
    bool autoSize = true;
    bool coloured = false;
    COLORREF colour = 0;
    // The widest an autosized label may grow, at 96 dpi; 0: no limit. A
    // longer text ends in an ellipsis.
    int maxWidth = 0;
    bool create(HWND parent, const std::string& text);
    void setText(const std::string& utf8);
    void setColour(bool on, COLORREF c);
    void layout(int dpi) override;
    // The width of `utf8` in this control's font, in pixels on screen.
    int textWidth(const std::string& utf8) const;

private:
    int dpi_ = 96;
};

class ProgressCtrl : public Control {
public:
    bool create(HWND parent);
    void setValue(int position);
    int value() const;
};

} // namespace win32
