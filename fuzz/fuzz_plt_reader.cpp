// The PLT track reader on arbitrary file contents: the six header lines,
// the count line and the point lines, through readTrack as a build calls it.
#include "builder/TrackInput.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/CharacterSplitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lines as readTrack counts them: the block reader's pieces of at most 199
// characters, split exactly as the character reader split them, make one
// line from each that follows a line end (or starts the file) up to the next.
std::size_t countLines(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    fuzzing::check(file != nullptr, "fmemopen");
    const std::vector<testing_support::OwnedPiece> expected =
        testing_support::splitCharacterByCharacter({reinterpret_cast<const char*>(data), size});
    std::size_t pieces = 0, lines = 0;
    plt::PieceReader reader(file);
    plt::Piece piece;
    while (reader.next(piece)) {
        fuzzing::check(piece.text.size() <= plt::MaxPiece, "piece longer than 199 characters");
        fuzzing::check(pieces < expected.size() && piece.text == expected[pieces].text &&
                           piece.hasLineEnd == expected[pieces].hasLineEnd,
                       "piece differs from the character reader's");
        const bool startsLine = pieces == 0 || expected[pieces - 1].hasLineEnd;
        fuzzing::check(piece.continued == !startsLine, "piece continues no line");
        lines += startsLine ? 1 : 0;
        ++pieces;
    }
    fuzzing::check(pieces == expected.size(), "fewer pieces than the character reader's");
    std::fclose(file);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // fmemopen refuses an empty buffer; an empty file is the empty string.
    static std::uint8_t empty = 0;
    std::FILE* input = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : fmemopen(&empty, 0 + 1, "rb");
    fuzzing::check(input != nullptr, "fmemopen");
    if (!size)
        std::fgetc(input); // at end of file from the start

    char* written = nullptr;
    std::size_t writtenSize = 0;
    std::FILE* output = open_memstream(&written, &writtenSize);
    fuzzing::check(output != nullptr, "open_memstream");

    fuzzing::InlineMainThread mainThread;
    fuzzing::LastStatus status;
    fuzzing::InlineJob job(mainThread, status);
    job.inputName = "track.plt";
    job.inputFile = input;
    job.outputFile = output;
    std::int32_t pointsAllocated = 0;
    const int count = job.readTrack(pointsAllocated);
    std::fclose(input);
    std::fclose(output);

    const std::size_t lines = size ? countLines(data, size) : 0;
    fuzzing::check(count >= 0 && count == job.pointCount, "pointCount is the result");
    fuzzing::check(static_cast<std::size_t>(job.pointCount) == job.points.size(), "every point read is held");
    // Six header lines come first; each point is one further line.
    fuzzing::check(lines >= 6 || count == 0, "points without a whole header");
    // Every point line is read, whatever the count line says or its length.
    fuzzing::check(static_cast<std::size_t>(count) == (lines > 6 ? lines - 6 : 0), "a point line not read");

    // The output starts with the header as read: every line ends in CR LF,
    // and its description line is always ours.
    const std::string out(written ? written : "", writtenSize);
    std::free(written);
    if (lines >= 5)
        fuzzing::check(out.find(std::string(plt::DescriptionLine) + "\r\n") != std::string::npos,
                       "description line missing");
    if (count > 0) {
        // Every point read can be written back as a point line and read again.
        const TrackPoint& p = job.points.back();
        const std::string line = plt::formatPointLine(p.y, p.x, 0, 0);
        double latitude = 0, longitude = 0;
        int code = 0;
        plt::parsePointLine(line, latitude, longitude, code);
        const std::int64_t dy = static_cast<std::int64_t>(plt::toMicroDegrees(latitude)) - p.y;
        const std::int64_t dx = static_cast<std::int64_t>(plt::toMicroDegrees(longitude)) - p.x;
        fuzzing::check(dy >= -1 && dy <= 1 && dx >= -1 && dx <= 1, "point line does not read back");
    }
    return 0;
}
