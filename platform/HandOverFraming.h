#pragma once
// The hand-over's bytes on the wire, as pure functions of the bytes.
//
//   bytes 0..3   dwData, 32-bit little-endian
//   bytes 4..7   cbData, 32-bit unsigned little-endian
//   bytes 8..    exactly cbData bytes: the block
//
// and the window's answer: the message's result as 4 bytes, little-endian.
// The server only feeds decodeFrame what it reads, so the decoding can be
// exercised on arbitrary input without a socket.
#include "platform/HandOverBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr std::size_t FrameHeaderSize = 8;
inline constexpr std::size_t FrameResultSize = 4;

enum class FrameStatus {
    Incomplete, // more bytes are needed: `needed` says how many in all
    TooLarge,   // the header announces more than the limit
    Complete,   // header and block are in; `block` is the cbData bytes
};

struct Frame {
    FrameStatus status = FrameStatus::Incomplete;
    bool headerComplete = false;      // dwData and cbData are valid
    std::uint32_t dwData = 0;
    std::uint32_t cbData = 0;
    std::size_t needed = FrameHeaderSize; // bytes of the whole message, as far as known
    std::span<const unsigned char> block; // Complete only; points into the input
};

// Decodes one message from the start of `bytes`. Bytes after the message are
// not part of it and are ignored.
Frame decodeFrame(std::span<const unsigned char> bytes, std::uint32_t limit = MaxHandOverBlock);
// Header of a message, as the sender writes it before the block.
std::array<unsigned char, FrameHeaderSize> encodeFrameHeader(std::uint32_t dwData, std::uint32_t cbData);
std::array<unsigned char, FrameResultSize> encodeResult(std::uint32_t result);
std::uint32_t decodeResult(std::span<const unsigned char, FrameResultSize> bytes);

} // namespace platform
