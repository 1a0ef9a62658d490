// The main window's side of the track hand-over on Windows: the host finds
// the window by its class, TTrevantForm, and sends WM_COPYDATA with the
// device number in dwData and the point records at lpData (the record and
// size rules are those of the Linux window, in platform/HandOverBlock.h).
//
// Only one window takes tracks. The host finds whichever window of the
// class comes first, which may be a second window of the program opened
// later; so the first window writes its handle into a mapping named after
// the class, and a second one says in Label9 that hand-over is the first's
// and passes every message it gets on to it.
#include "app/win32/Unit1.h"

#include "app/WindowJob.h"
#include "app/WindowTexts.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const wchar_t* MappingName = L"Local\\KordavaPolygon.TTrevantForm";
// How long a second window waits for the first to take a message it passes
// on; the host's own timeout bounds the whole.
constexpr UINT PassOnTimeoutMs = 5000;

} // namespace

void TTrevantForm::startHandOver()
{
    handOverMapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(std::uint64_t),
                                            MappingName);
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (handOverMapping_ && !existed) {
        if (void* view = ::MapViewOfFile(handOverMapping_, FILE_MAP_WRITE, 0, 0, sizeof(std::uint64_t))) {
            const auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window_));
            std::memcpy(view, &handle, sizeof handle);
            ::UnmapViewOfFile(view);
            firstWindow_ = true;
            return;
        }
    }
    // Another window of the program takes the tracks (or the mapping could
    // not be made, and then no window of ours could tell): this one says so
    // for every build.
    model_.handOverUnavailable(window_texts::SecondWindow);
    showAlert(window_texts::SecondWindow);
}

LRESULT TTrevantForm::ReceiveTrack(const COPYDATASTRUCT* message)
{
    if (!message || (message->cbData > 0 && !message->lpData))
        return 0;
    if (!firstWindow_)
        return passOn(0, message);
    // The block is copied now and the message answered; a build comes later.
    // A refused message leaves the held track, the counts, the flags and
    // Label1 as they were.
    Changes changes;
    const std::string refused = takeHandOver(model_, receivedTrack, static_cast<std::uint32_t>(message->dwData),
                                             message->lpData, message->cbData, changes);
    showChanges(changes);
    if (!refused.empty())
        showAlert(refused);
    return 0;
}

LRESULT TTrevantForm::passOn(WPARAM wParam, const COPYDATASTRUCT* message)
{
    HWND first = nullptr;
    if (handOverMapping_)
        if (const void* view = ::MapViewOfFile(handOverMapping_, FILE_MAP_READ, 0, 0, sizeof(std::uint64_t))) {
            std::uint64_t handle = 0;
            std::memcpy(&handle, view, sizeof handle);
            ::UnmapViewOfFile(view);
            first = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
        }
    DWORD_PTR answer = 0;
    if (first && first != window_ && ::IsWindow(first) &&
        ::SendMessageTimeoutW(first, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(message), SMTO_ABORTIFHUNG,
                              PassOnTimeoutMs, &answer))
        return static_cast<LRESULT>(answer);
    // The first window is gone: the track is not taken here either.
    showAlert(window_texts::SecondWindow);
    return 0;
}
