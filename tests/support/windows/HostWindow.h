/*
 * Runs a window that is never shown on a second thread and records there what other code sends it.
 * The constructor returns once that thread has tried to create the window, so created() has its
 * final answer by then. The window procedure finds its object through the pointer kept in the
 * window's user data, and the message list passes between the two threads under one mutex. The
 * destructor closes the window, which ends the loop, and then joins the thread.
 */
#pragma once
// A window of the class the host looks for, TTrevantForm, on a thread of its
// own with its own message loop: it stands in for the Windows window and
// keeps what each WM_COPYDATA message brought. Windows tests only.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

class HostWindow {
public:
    struct Message {
        std::uint64_t dwData = 0;
        std::vector<unsigned char> block;
    };

    // `answer` is the result the window gives each message; `delay` how long
    // it takes before giving it.
    explicit HostWindow(LRESULT answer = 0, std::chrono::milliseconds delay = {}) : answer_(answer), delay_(delay)
    {
        // Started in the body because thread_ is declared before the mutex and flags that loop()
        // uses, and these must exist first.
        thread_ = std::thread([this] { loop(); });
        std::unique_lock lock(mutex_);
        // ready_ is set even when creation fails, so this wait ends either way.
        wake_.wait(lock, [&] { return ready_; });
    }

    ~HostWindow()
    {
        // Only the creating thread may destroy a window, so the close is posted to it. Without a
        // window the loop has already returned.
        if (window_)
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool created() const { return window_ != nullptr; }

    std::vector<Message> messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<HostWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            Message got;
            got.dwData = data->dwData;
            const auto* bytes = static_cast<const unsigned char*>(data->lpData);
            // Copied, since the sender's block is valid only while the message is handled.
            got.block.assign(bytes, bytes + data->cbData);
            // The sleep comes before the lock, so messages() is not held up by the delay.
            if (self->delay_.count() > 0)
                std::this_thread::sleep_for(self->delay_);
            std::lock_guard lock(self->mutex_);
            self->messages_.push_back(std::move(got));
            return self->answer_;
        }
        if (message == WM_DESTROY) {
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void loop()
    {
        WNDCLASSW type{};
        type.lpfnWndProc = procedure;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = L"TTrevantForm";
        ::RegisterClassW(&type);
        const HWND window = ::CreateWindowExW(0, L"TTrevantForm", L"Кордава полигон", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                              100, nullptr, nullptr, type.hInstance, nullptr);
        if (window)
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        {
            std::lock_guard lock(mutex_);
            window_ = window;
            ready_ = true;
        }
        wake_.notify_all();
        if (!window)
            return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::UnregisterClassW(L"TTrevantForm", type.hInstance);
    }

    LRESULT answer_;
    std::chrono::milliseconds delay_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ready_ = false;
    HWND window_ = nullptr;
    std::vector<Message> messages_;
};

} // namespace testing_support
