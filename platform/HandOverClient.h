#pragma once
// The host's side of the hand-over: one message sent, its answer awaited.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct SendResult {
    enum class Status {
        Delivered,   // the window answered; `result` holds its answer
        NoWindow,    // nothing listens on the socket
        NotAccepted, // the window closed the connection without a result
        Failed,      // anything else; see `error`
    } status = Status::Failed;
    std::uint32_t result = 0;
    std::string error;
};

// Hands one message to the running window the platform's way and waits up to
// `timeout` for its answer: on Windows a WM_COPYDATA message to the window
// of class TTrevantForm; elsewhere sendHandOver on the hand-over socket,
// whose folder is first checked to be ours alone.
SendResult handOverToWindow(std::uint32_t dwData, std::span<const unsigned char> block,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Where handOverToWindow looks for the window, in a sentence or two for a
// program's help.
const char* handOverRouteText();

// Sends one message on the socket at `socketPath` and waits up to `timeout`
// for each step of the exchange.
SendResult sendHandOver(const std::string& socketPath, std::uint32_t dwData, std::span<const unsigned char> block,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace platform
