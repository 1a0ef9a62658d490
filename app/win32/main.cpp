// Start-up of the Windows window: the main window, the about box, the
// message loop. An exception that leaves start-up or the loop is shown with
// its message, and the program still exits with 0.
#include "app/win32/Unit1.h"
#include "app/win32/Unit2.h"
#include "platform/Process.h"
#include "platform/WindowsText.h"

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <string>

namespace {

// Sharp at every scale: per monitor where the system has it (Windows 10),
// else the whole process at the system's scale.
void becomeDpiAware()
{
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext && setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))))
        return;
    ::SetProcessDPIAware();
}

void showException(const std::string& message)
{
    ::MessageBoxW(nullptr, platform::windows::widen(message).c_str(), L"Кордава полигон", MB_OK | MB_ICONERROR);
}

} // namespace

int main(int argc, char** argv)
{
    becomeDpiAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    try {
        TTrevantForm form(instance, platform::programArguments(argc, argv));
        TForm2 about(instance);
        Form2 = &about;
        MSG msg;
        while (!form.closed() && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        Form2 = nullptr;
    } catch (const std::exception& e) {
        showException(e.what());
    } catch (...) {
        showException({});
    }
    return 0;
}
