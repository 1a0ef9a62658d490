/*
 * Lays a message out as two little-endian 32-bit numbers, dwData and cbData, followed by the
 * block; the answer is one such number. decodeFrame can be called again on a growing buffer, as it
 * keeps nothing between calls.
 */
#include "platform/HandOverFraming.h"

namespace platform {

namespace {

std::uint32_t readLe32(const unsigned char* p)
{
    // Built from single bytes, so neither alignment nor the machine's byte order matters. The
    // casts keep a top byte of 0x80 or more from overflowing int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void writeLe32(unsigned char* p, std::uint32_t v)
{
    // 0x01020304 is stored as 04 03 02 01.
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace

Frame decodeFrame(std::span<const unsigned char> bytes, std::uint32_t limit)
{
    Frame frame;
    if (bytes.size() < FrameHeaderSize)
        return frame;
    frame.headerComplete = true;
    frame.dwData = readLe32(bytes.data());
    frame.cbData = readLe32(bytes.data() + 4);
    // Judged from the header alone, before the block has arrived; a block of exactly `limit` bytes
    // passes.
    if (frame.cbData > limit) {
        frame.status = FrameStatus::TooLarge;
        return frame;
    }
    frame.needed = FrameHeaderSize + static_cast<std::size_t>(frame.cbData);
    if (bytes.size() < frame.needed)
        return frame;
    frame.status = FrameStatus::Complete;
    // A view into the caller's bytes, good only while they live; bytes after the block are left
    // out.
    frame.block = bytes.subspan(FrameHeaderSize, frame.cbData);
    return frame;
}

std::array<unsigned char, FrameHeaderSize> encodeFrameHeader(std::uint32_t dwData, std::uint32_t cbData)
{
    std::array<unsigned char, FrameHeaderSize> header{};
    writeLe32(header.data(), dwData);
    writeLe32(header.data() + 4, cbData);
    return header;
}

std::array<unsigned char, FrameResultSize> encodeResult(std::uint32_t result)
{
    std::array<unsigned char, FrameResultSize> bytes{};
    writeLe32(bytes.data(), result);
    return bytes;
}

std::uint32_t decodeResult(std::span<const unsigned char, FrameResultSize> bytes)
{
    return readLe32(bytes.data());
}

} // namespace platform
