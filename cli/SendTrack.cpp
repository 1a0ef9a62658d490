// kordava-send-track: plays the host tracking program. Hands a track to the
// running window as the host does: the track's points as 20-byte records
// (bytes 0..3 zero, longitude and latitude as little-endian doubles) under a
// device number, the platform's way (HandOverClient.h).
#include "builder/TrackInput.h"
#include "builder/Types.h"
#include "platform/HandOverBlock.h"
#include "platform/HandOverClient.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/WholeFile.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The hand-over sentence comes from the platform layer at run time, which is why the text is built
// by a function and is not a constant. Both --help and every usage error print it.
std::string usage()
{
    return std::string("usage: kordava-send-track [--device N] TRACK.plt\n"
                          "       kordava-send-track [--device N] --raw FILE\n"
                          "       kordava-send-track --write BLOCK.bin TRACK.plt\n"
                          "\n"
                          "Hands a track to the running Кордава полигон window, as the host tracking\n"
                          "program does. TRACK.plt is read as the window reads a track and its points\n"
                          "are sent as 20-byte records; with --raw the file's bytes are sent unchanged.\n"
                          "\n"
                          "  --device N   device number, 32 bits (default 0)\n"
                          "  --raw FILE   send FILE's bytes as the block\n"
                          "  --write FILE write the block to FILE instead of sending it (the command\n"
                          "               line's --received reads it)\n"
                          "  -h, --help   show this help\n"
                          "\n") +
           platform::handOverRouteText() +
           " Exit status: 0 delivered, 1 no window listens,\n"
           "2 usage error or unreadable file, 3 the window did not take the message.\n";
}

// The points of a track as the window's build reads them from the file: six
// header lines (line 6 announces the count), then at most count + 10 point
// lines, each coordinate kept from the line before when it does not parse.
bool readTrackRecords(const std::string& path, std::vector<unsigned char>& block, std::string& error)
{
    std::FILE* file = platform::openFile(path, "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    plt::PieceReader reader(file);
    plt::Piece piece;
    int headerCount = 0;
    // A file that ends inside the header is refused. A file with exactly six lines passes and
    // gives an empty block.
    for (int line = 1; line <= 6; ++line) {
        if (!reader.nextLine(piece)) {
            std::fclose(file);
            error = path + ": fewer than six lines, not a track";
            return false;
        }
        if (line == 6)
            std::sscanf(std::string(piece.text).c_str(), "%d", &headerCount);
    }
    // Widened before the addition, so a count near the int maximum does not overflow. A header of
    // 500 allows 510 lines; one of -20 gives -10, and the loop does not run at all.
    const long long capacity = static_cast<long long>(headerCount) + 10;
    // Declared outside the loop so that a coordinate that does not parse keeps the previous line's
    // value. On the first point line there is none, and it stays 0.
    double latitude = 0, longitude = 0;
    int code = 0;
    // The limit is tested before the read, so no line past the capacity is taken from the file.
    for (long long n = 0; n < capacity && reader.nextLine(piece); ++n) {
        plt::parsePointLine(piece.text, latitude, longitude, code);
        unsigned char record[platform::HandOverRecordSize];
        // The record takes longitude first, while parsePointLine fills latitude first.
        platform::writeHandOverRecord(record, {longitude, latitude});
        block.insert(block.end(), std::begin(record), std::end(record));
    }
    std::fclose(file);
    return true;
}

// Takes the bytes as they are, with no check of size or content, so the length need not be a
// multiple of the record size. An empty file succeeds with an empty block.
bool readRaw(const std::string& path, std::vector<unsigned char>& block, std::string& error)
{
    std::ifstream in(platform::fsPath(path), std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    block.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "kordava-send-track: %s\n\n%s", message.c_str(), usage().c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (!platform::prepareProcess())
        return 1;
    const std::vector<std::string> args = platform::programArguments(argc, argv);
    std::uint32_t device = 0;
    std::string track;
    std::string raw;
    std::string write;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        } else if (arg == "--device") {
            if (i + 1 >= args.size())
                return usageError("--device: missing value");
            // The next argument is taken as the value whatever it looks like, so a negative number
            // such as -1 is not mistaken for an option.
            const std::string text = args[++i];
            long long value = 0;
            // Parsed as 64 bits so that the signed and the unsigned spelling of a 32-bit number
            // both fit: -1 and 4294967295 give the same device, 4294967296 is refused. The end
            // pointer must reach the end of the text, which refuses "12x".
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < INT32_MIN ||
                value > UINT32_MAX)
                return usageError("--device: expected a 32-bit device number, got '" + text + "'");
            device = static_cast<std::uint32_t>(value);
        } else if (arg == "--raw") {
            if (i + 1 >= args.size())
                return usageError("--raw: missing file name");
            raw = args[++i];
        } else if (arg == "--write") {
            if (i + 1 >= args.size())
                return usageError("--write: missing file name");
            write = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to get here and is taken as the track's file name.
            return usageError("unknown option '" + arg + "'");
        } else if (track.empty()) {
            track = arg;
        } else {
            return usageError("expected one track file");
        }
    }
    // Equal emptiness means that neither source was given or that both were; exactly one is
    // needed.
    if (raw.empty() == track.empty())
        return usageError(raw.empty() ? "expected TRACK.plt or --raw FILE" : "give TRACK.plt or --raw FILE, not both");

    std::vector<unsigned char> block;
    std::string error;
    // Either reader fills the same block, so everything below is independent of where the bytes
    // came from.
    if (!(raw.empty() ? readTrackRecords(track, block, error) : readRaw(raw, block, error))) {
        std::fprintf(stderr, "kordava-send-track: %s\n", error.c_str());
        return 2;
    }

    // Writing replaces sending: this branch returns before the hand-over, so no window has to be
    // running, and the device number goes unused because the file holds only the block.
    if (!write.empty()) {
        // Published whole: a block cut short would build another track.
        int error = 0;
        if (!platform::writeWholeFile(write, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()),
                                      error)) {
            std::fprintf(stderr, "kordava-send-track: cannot write %s: %s\n", write.c_str(), std::strerror(error));
            return 2;
        }
        // The record count is a whole division, so a raw block of 50 bytes shows as 2 records.
        std::printf("%zu bytes (%zu records) written to %s\n", block.size(), block.size() / ReceivedBlock::RecordSize,
                    write.c_str());
        return 0;
    }
    const platform::SendResult sent = platform::handOverToWindow(device, block);
    switch (sent.status) {
    case platform::SendResult::Status::Delivered:
        // Printed as signed: a device given as 4294967295 shows as -1.
        std::printf("device %d, %zu bytes (%zu records): result %u\n", static_cast<int>(static_cast<std::int32_t>(device)),
                    block.size(), block.size() / ReceivedBlock::RecordSize, static_cast<unsigned>(sent.result));
        return 0;
    case platform::SendResult::Status::NoWindow:
        std::fprintf(stderr, "kordava-send-track: %s\n", sent.error.c_str());
        return 1;
    // A window that refused the message and a sending that failed share status 3; the error text
    // tells them apart.
    case platform::SendResult::Status::NotAccepted:
    case platform::SendResult::Status::Failed:
        std::fprintf(stderr, "kordava-send-track: not delivered: %s\n", sent.error.c_str());
        return 3;
    }
    // Reached only if the status is none of the values listed above; the switch has no default.
    return 3;
}
