// Track input: readTrack, the first step of a build, and the PLT line format.
#include "builder/TrackInput.h"

#include "builder/Potok.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace plt {

bool readPiece(std::FILE* file, Piece& piece)
{
    piece.text.clear();
    piece.hasLineEnd = false;
    bool readAny = false;
    // At 198 characters the line end still fits (it counts as one); at 199
    // the piece is full and the line end, if next, starts the next piece.
    while (piece.text.size() < MaxPiece) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        readAny = true;
        if (c == '\n') {
            piece.hasLineEnd = true;
            break;
        }
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                piece.hasLineEnd = true;
                break;
            }
            if (next != EOF)
                std::ungetc(next, file);
        }
        piece.text.push_back(static_cast<char>(c));
    }
    return readAny;
}

void writePiece(std::FILE* file, const Piece& piece)
{
    std::fwrite(piece.text.data(), 1, piece.text.size(), file);
    if (piece.hasLineEnd)
        std::fputs(LineEnd, file);
}

void writeLine(std::FILE* file, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputs(LineEnd, file);
}

std::int32_t toMicroDegrees(double degrees)
{
    if (std::isnan(degrees))
        return 0;
    // long double is the x87 extended format here: a 64-bit significand.
    const long double product = static_cast<long double>(degrees) * 1000000.0L;
    if (product >= static_cast<long double>(INT32_MAX))
        return INT32_MAX;
    if (product <= static_cast<long double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<std::int32_t>(product); // truncates toward zero
}

std::string formatCoordinate(std::int32_t micro)
{
    const std::int64_t v = micro;
    const std::int64_t magnitude = v < 0 ? -v : v;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", v < 0 ? "-" : "", static_cast<long long>(magnitude / 1000000),
                  static_cast<long long>(magnitude % 1000000));
    return text;
}

std::string formatPointLine(std::int32_t latMicro, std::int32_t lonMicro, std::int32_t code, std::int32_t last)
{
    std::string line = "  " + formatCoordinate(latMicro) + ",  " + formatCoordinate(lonMicro) + ",";
    line += std::to_string(code) + ", " + std::to_string(last) + LineEnd;
    return line;
}

void parsePointLine(const std::string& line, double& latitude, double& longitude, int& code)
{
    // The fields after the code (altitude, date, time) are scanned as the
    // format defines them but nothing uses them.
    float altitude = 0;
    int dateWhole = 0, dateFraction = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char month[3] = {};
    std::sscanf(line.c_str(), "  %lf ,  %lf ,%d, %f,%d.%d, %d-%c%c%c-%d,%d:%d:%d", &latitude, &longitude, &code,
                &altitude, &dateWhole, &dateFraction, &day, &month[0], &month[1], &month[2], &year, &hour, &minute,
                &second);
}

} // namespace plt

// readTrack: loads the track into `points` and writes the six header lines
// of the output. Returns the number of points read; 0 is a failure.
int Potok::readTrack(std::int32_t& pointsAllocated)
{
    pointsAllocated = 0;
    pointCount = 0;
    points.clear();
    return receivedTrack ? readReceivedTrack(pointsAllocated) : readTrackFile(pointsAllocated);
}

int Potok::readTrackFile(std::int32_t& pointsAllocated)
{
    plt::Piece piece;
    if (!plt::readPiece(inputFile, piece))
        return 0;
    plt::writePiece(outputFile, piece);
    StatusText = inputName;
    showInputLine();

    for (int line = 2; line <= 4; ++line) {
        if (!plt::readPiece(inputFile, piece))
            return 0;
        plt::writePiece(outputFile, piece);
    }

    if (!plt::readPiece(inputFile, piece))
        return 0;
    plt::writeLine(outputFile, plt::DescriptionLine);

    if (!plt::readPiece(inputFile, piece))
        return 0;
    int headerCount = 0;
    std::sscanf(piece.text.c_str(), "%d", &headerCount);
    plt::writePiece(outputFile, piece);

    // Room for the announced count plus ten. The array grows as lines come
    // instead of being allocated up front, so a huge announced count costs
    // nothing until the lines exist.
    const std::int64_t capacity = static_cast<std::int64_t>(headerCount) + 10;
    pointsAllocated = 1;

    double latitude = 0, longitude = 0; // kept from line to line
    while (pointCount < capacity) {
        if (!plt::readPiece(inputFile, piece))
            break;
        int code = outBreakCode;
        plt::parsePointLine(piece.text, latitude, longitude, code);
        outBreakCode = code;
        points.push_back({plt::toMicroDegrees(longitude), plt::toMicroDegrees(latitude)});
        ++pointCount;
    }
    return pointCount;
}

std::shared_ptr<ReceivedBlock> copyReceivedBlock(const void* lpData, std::uint32_t cbData)
{
    const std::size_t count = cbData / ReceivedBlock::RecordSize;
    auto block = std::make_shared<ReceivedBlock>();
    const auto* bytes = static_cast<const unsigned char*>(lpData);
    if (count > 0)
        block->bytes.assign(bytes, bytes + count * ReceivedBlock::RecordSize);
    return block;
}

int Potok::readReceivedTrack(std::int32_t& pointsAllocated)
{
    const std::int32_t count = receivedTrack->count();
    plt::writeLine(outputFile, plt::HeaderLine1);
    plt::writeLine(outputFile, plt::HeaderLine2);
    plt::writeLine(outputFile, plt::HeaderLine3);
    plt::writeLine(outputFile, plt::HeaderLine4);
    plt::writeLine(outputFile, plt::DescriptionLine);
    plt::writeLine(outputFile, std::to_string(count));

    points.reserve(static_cast<std::size_t>(count));
    pointsAllocated = 1;
    // Record: bytes 0..3 unused, longitude and latitude as little-endian doubles.
    static_assert(std::endian::native == std::endian::little, "records are little-endian doubles");
    const unsigned char* record = receivedTrack->bytes.data();
    for (std::int32_t i = 0; i < count; ++i, record += ReceivedBlock::RecordSize) {
        double longitude = 0, latitude = 0;
        std::memcpy(&longitude, record + 4, sizeof longitude);
        std::memcpy(&latitude, record + 12, sizeof latitude);
        points.push_back({plt::toMicroDegrees(longitude), plt::toMicroDegrees(latitude)});
        ++pointCount;
    }
    return pointCount;
}
