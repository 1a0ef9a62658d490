// The host's side of the hand-over on Windows, as the host itself does it:
// the window is found by its class, TTrevantForm, and takes the track as one
// WM_COPYDATA message, the device number in dwData and the records at lpData.
// The message is sent with a timeout of its own, so a window that hangs does
// not hang the sender.
#include "platform/HandOverClient.h"

#include <cstdint>

#include <windows.h>

namespace platform {

namespace {
constexpr const wchar_t* WindowClass = L"TTrevantForm";
}

SendResult handOverToWindow(std::uint32_t dwData, std::span<const unsigned char> block,
                            std::chrono::milliseconds timeout)
{
    SendResult r;
    if (block.size() > UINT32_MAX) {
        r.error = "the block is larger than one message can carry (4 GiB - 1 bytes)";
        return r;
    }
    const HWND window = ::FindWindowW(WindowClass, nullptr);
    if (!window) {
        r.status = SendResult::Status::NoWindow;
        r.error = "no window of class TTrevantForm runs";
        return r;
    }
    COPYDATASTRUCT message{};
    message.dwData = dwData; // the device number's 32 bits, as the host sends them
    message.cbData = static_cast<DWORD>(block.size());
    message.lpData = const_cast<unsigned char*>(block.data()); // only read by the system's copy
    DWORD_PTR answer = 0;
    const DWORD waitMs = timeout.count() > 0 ? static_cast<DWORD>(timeout.count()) : 1;
    if (::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message), SMTO_ABORTIFHUNG, waitMs,
                              &answer) == 0) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_TIMEOUT || error == 0) {
            r.status = SendResult::Status::NotAccepted;
            r.error = "the window did not answer within " + std::to_string(timeout.count()) + " ms";
        } else if (error == ERROR_INVALID_WINDOW_HANDLE) {
            r.status = SendResult::Status::NoWindow;
            r.error = "the window of class TTrevantForm closed";
        } else {
            r.error = "SendMessageTimeout failed: Windows error " + std::to_string(error);
        }
        return r;
    }
    r.status = SendResult::Status::Delivered;
    r.result = static_cast<std::uint32_t>(answer);
    return r;
}

const char* handOverRouteText()
{
    return "The window is found by its class, TTrevantForm, and takes the track\n"
           "as a WM_COPYDATA message.";
}

} // namespace platform
