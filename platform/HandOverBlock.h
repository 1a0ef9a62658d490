#pragma once
// What the host tracking program hands over besides the device number: a
// block of point records, and the largest block the window takes. The
// transport (HandOver.h) carries any block up to the limit; the window keeps
// its whole records, the command line's --received reads a file the same way
// and kordava-send-track writes one.
//
// A record is 20 bytes:
//   bytes 0..3    unused (written as zeros)
//   bytes 4..11   longitude, decimal degrees, little-endian double
//   bytes 12..19  latitude, decimal degrees, little-endian double
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// The largest block the window takes: 256 MiB, about 13.4 million points.
// Anything larger is refused before a byte of it is stored.
inline constexpr std::uint32_t MaxHandOverBlock = 256u * 1024u * 1024u;

// Why the window did not take a block.
enum class HandOverRefusal {
    TooLarge, // cbData above the limit
    NoMemory, // the block could not be allocated
};

inline constexpr std::size_t HandOverRecordSize = 20;

// The bytes of a block of `size` bytes that hold whole records: the bytes of
// a partial record at its end are dropped.
constexpr std::uint64_t wholeRecordBytes(std::uint64_t size)
{
    return size / HandOverRecordSize * HandOverRecordSize;
}

struct HandOverPoint {
    double longitude = 0;
    double latitude = 0;
};

static_assert(std::endian::native == std::endian::little, "records are little-endian doubles");

inline HandOverPoint readHandOverRecord(const unsigned char* record)
{
    HandOverPoint point;
    std::memcpy(&point.longitude, record + 4, sizeof point.longitude);
    std::memcpy(&point.latitude, record + 12, sizeof point.latitude);
    return point;
}

// Writes a whole record at `record` (HandOverRecordSize bytes).
inline void writeHandOverRecord(unsigned char* record, const HandOverPoint& point)
{
    std::memset(record, 0, 4);
    std::memcpy(record + 4, &point.longitude, sizeof point.longitude);
    std::memcpy(record + 12, &point.latitude, sizeof point.latitude);
}

} // namespace platform
