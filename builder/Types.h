#pragma once
// Types shared by the build job and its front ends.
#include "platform/HandOverBlock.h"
#include "values/Track.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Exact products and sums of products of micro-degree or cell coordinates
// need more than 64 bits.
__extension__ typedef __int128 Wide;

// Bounds of the drawn track points, micro-degrees. A build's rasterizer
// finds them; the window keeps the last build's for its resolution rule.
struct TrackBounds {
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
};

// A raster cell position: column x, row y.
struct CellPos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// A block of point records handed over by the host tracking program
// (platform/HandOverBlock.h). Shared, never copied per build: a build keeps
// reading the block it started with even when a newer block replaces it in
// the window.
struct ReceivedBlock {
    static constexpr std::size_t RecordSize = platform::HandOverRecordSize;
    std::vector<unsigned char> bytes; // whole records only
    std::int32_t count() const { return static_cast<std::int32_t>(bytes.size() / RecordSize); }
};
using ReceivedTrack = std::shared_ptr<const ReceivedBlock>;

// Room for the whole records of a handed-over block of `size` bytes, as the
// window takes a block: null, with the reason in `refusal`, when the block is
// larger than the limit or cannot be held. The caller fills the bytes.
std::shared_ptr<ReceivedBlock> receivedBlockFor(std::uint64_t size, platform::HandOverRefusal& refusal);
// The window's copy of a handed-over block: the whole records of the cbData
// bytes at lpData; null when refused as above.
std::shared_ptr<ReceivedBlock> copyReceivedBlock(const void* lpData, std::uint32_t cbData,
                                                 platform::HandOverRefusal& refusal);

