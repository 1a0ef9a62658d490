#include "app/win32/Dialogs.h"

#include "platform/Paths.h"
#include "platform/WindowsText.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace win32 {

using platform::windows::narrow;
using platform::windows::widen;

namespace {

// Filters are pairs of texts, each ended by a zero, the list by another (the
// literal's own).
constexpr wchar_t TrackFilter[] = L"Файл трека (*.plt)\0*.plt\0Все файлы\0*.*\0";
constexpr wchar_t PolygonFilter[] = L"Файл полигона (*.plt)\0*.plt\0";

bool run(HWND owner, FileDialogState& state, bool save)
{
    // Room for the longest name Windows takes.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring initialDir = widen(state.initialDir);
    const auto fill = [&](const std::string& start) {
        std::fill(name.begin(), name.end(), L'\0');
        const std::wstring wide = widen(start);
        std::copy_n(wide.begin(), std::min(wide.size(), name.size() - 1), name.begin());
    };
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = save ? PolygonFilter : TrackFilter;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (save) {
        ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        ofn.lpstrDefExt = L"plt";
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    }
    // The dialog opens in the folder of the name it is given; a name whose
    // folder is gone makes it fail at once, so then only the name part is
    // given and the initial folder serves.
    for (const std::string& start : {state.fileName, platform::extractFileName(state.fileName)}) {
        fill(start);
        const BOOL ok = save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
        if (ok) {
            state.fileName = narrow(name.data());
            return true;
        }
        if (::CommDlgExtendedError() == 0)
            return false; // Cancel
    }
    return false;
}

} // namespace

bool showOpenDialog(HWND owner, FileDialogState& state)
{
    return run(owner, state, false);
}

bool showSaveDialog(HWND owner, FileDialogState& state)
{
    return run(owner, state, true);
}

} // namespace win32
