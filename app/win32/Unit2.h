#pragma once
// The about box on Windows: what the program is for, whom to write to, the
// year of release, and the two logos, drawn with GDI. Made once at start-up,
// hidden; the main window's "О программе" shows it modally, and its close
// box hides it again.
#include "app/win32/Controls.h"

#include <windows.h>

class TForm2 {
public:
    explicit TForm2(HINSTANCE instance);
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    HWND handle() const { return window_; }
    // Shows the box over `owner`, which is unusable until the box is closed.
    void showModal(HWND owner);

    win32::StaticCtrl Label1, Label2, Label3, Label4, Label5, Label6;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    bool shown_ = false;
};

// The one about box of the program, made by start-up; null until then.
extern TForm2* Form2;
