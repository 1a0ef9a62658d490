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

// Sends one message and waits up to `timeout` for each step of the exchange.
SendResult sendHandOver(const std::string& socketPath, std::uint32_t dwData, std::span<const unsigned char> block,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace platform
