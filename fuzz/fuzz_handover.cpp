// The track hand-over on arbitrary bytes from a peer: the framing as the
// window's server decodes it, then what the window does with a complete
// message -- its copy of the whole records, the hand-over line, and the
// track a build reads from that copy.
#include "builder/Texts.h"
#include "builder/TrackInput.h"
#include "fuzz/FuzzSupport.h"
#include "platform/HandOver.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    // The real limit, and one small enough that the inputs reach it.
    for (const std::uint32_t limit : {platform::MaxHandOverBlock, std::uint32_t{64}}) {
        const platform::Frame frame = platform::decodeFrame(bytes, limit);
        switch (frame.status) {
        case platform::FrameStatus::Incomplete:
            fuzzing::check(frame.needed > size, "incomplete although all bytes are there");
            continue;
        case platform::FrameStatus::TooLarge:
            fuzzing::check(frame.headerComplete && frame.cbData > limit, "refused below the limit");
            continue;
        case platform::FrameStatus::Complete:
            break;
        }
        fuzzing::check(frame.headerComplete && frame.cbData <= limit, "complete above the limit");
        fuzzing::check(frame.block.size() == frame.cbData, "block size is not cbData");
        fuzzing::check(frame.needed == platform::FrameHeaderSize + frame.cbData && frame.needed <= size,
                       "block beyond the bytes read");
        fuzzing::check(frame.block.data() == data + platform::FrameHeaderSize, "block not after the header");

        // The window's side: a copy of the whole records and the line shown.
        const platform::CopyData message{frame.dwData, frame.cbData, frame.block.data()};
        platform::HandOverRefusal refusal{};
        const auto block = copyReceivedBlock(message.lpData, message.cbData, refusal);
        fuzzing::check(block != nullptr, "a block within the limit refused");
        const std::int32_t count = block->count();
        fuzzing::check(static_cast<std::uint32_t>(count) == message.cbData / ReceivedBlock::RecordSize,
                       "records dropped or invented");
        const std::string line = texts::handOverInputLine(count, static_cast<std::int32_t>(message.dwData));
        fuzzing::check(!line.empty(), "no hand-over line");

        // A build reads the held copy.
        std::FILE* output = std::fopen("/dev/null", "wb");
        fuzzing::check(output != nullptr, "/dev/null");
        fuzzing::InlineMainThread mainThread;
        fuzzing::LastStatus status;
        fuzzing::InlineJob job(mainThread, status);
        job.receivedTrack = block;
        job.outputFile = output;
        std::int32_t pointsAllocated = 0;
        const int read = job.readTrack(pointsAllocated);
        std::fclose(output);
        fuzzing::check(read == count, "a record was not read");
    }
    // The sender's header decodes to what was encoded.
    if (size >= 8) {
        const std::uint32_t dw = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
        const std::uint32_t cb = data[4] | data[5] << 8 | data[6] << 16 | static_cast<std::uint32_t>(data[7]) << 24;
        const auto header = platform::encodeFrameHeader(dw, cb);
        const platform::Frame again = platform::decodeFrame(header, 0xFFFFFFFFu);
        fuzzing::check(again.headerComplete && again.dwData == dw && again.cbData == cb, "header round trip");
    }
    return 0;
}
