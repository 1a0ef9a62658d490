// Track input: readTrack, the first step of a build, and the PLT line format.
#include "builder/TrackInput.h"

#include "builder/BuildParameters.h"
#include "builder/Potok.h"
#include "builder/Texts.h"
#include "builder/TrackRead.h"
#include "platform/FileHandle.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace plt {

namespace {
// Large enough that the stream is read in few calls, small enough to stay
// in the cache beside the point array.
constexpr std::size_t BlockSize = 64 * 1024;
} // namespace

bool PieceReader::fill()
{
    // One piece and the character after it: the longest look a piece needs
    // (a CR as its last character is part of the line end when LF follows).
    constexpr std::size_t Look = MaxPiece + 1;
    if (end - begin >= Look || ended)
        return begin < end;
    if (!block)
        block = std::make_unique_for_overwrite<char[]>(BlockSize); // only bytes read are looked at
    std::memmove(block.get(), block.get() + begin, end - begin);
    end -= begin;
    begin = 0;
    // The stream belongs to the build's thread: no lock per call.
    while (end < Look && !ended) {
        const std::size_t got = platform::readOwnedStream(block.get() + end, BlockSize - end, file);
        end += got;
        if (got == 0)
            ended = true;
    }
    return begin < end;
}

bool PieceReader::next(Piece& piece)
{
    piece.hasLineEnd = false;
    if (!fill()) {
        piece.text = {};
        return false;
    }
    // The piece is at most 199 characters. An LF among them ends the line;
    // so does an LF right after them when the 199th is a CR, which then
    // belongs to the line end (at 198 characters the line end still fits,
    // it counts as one). A CR elsewhere is a character of the line.
    const char* text = block.get() + begin;
    const std::size_t held = end - begin;
    const std::size_t look = std::min(held, MaxPiece + 1);
    const auto* lineFeed = static_cast<const char*>(std::memchr(text, '\n', look));
    std::size_t length = std::min(held, MaxPiece);
    std::size_t taken = length;
    if (lineFeed) {
        const auto at = static_cast<std::size_t>(lineFeed - text);
        const bool carriageReturn = at > 0 && text[at - 1] == '\r';
        if (at < MaxPiece || carriageReturn) {
            length = carriageReturn ? at - 1 : at;
            taken = at + 1;
            piece.hasLineEnd = true;
        }
    }
    piece.text = {text, length};
    begin += taken;
    piece.continued = lineOpen;
    lineOpen = !piece.hasLineEnd;
    return true;
}

bool PieceReader::nextLine(Piece& piece)
{
    while (next(piece))
        if (!piece.continued)
            return true;
    return false;
}

bool writePiece(std::FILE* file, const Piece& piece)
{
    if (std::fwrite(piece.text.data(), 1, piece.text.size(), file) != piece.text.size())
        return false;
    return !piece.hasLineEnd || std::fputs(LineEnd, file) >= 0;
}

bool writeLine(std::FILE* file, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fputs(LineEnd, file) >= 0;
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

namespace {

// Every point line of every zone is written through these, so they are
// written by hand rather than through the C library's formatter, two digits
// at a time from a table.
constexpr auto TwoDigits = [] {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
        digits[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        digits[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

char* putTwoDigits(char* out, std::uint32_t v)
{
    std::memcpy(out, &TwoDigits[2 * v], 2);
    return out + 2;
}

// A whole number of at most 11 characters; the written degrees have one to
// three digits.
char* putInteger(char* out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    if (u < 10) {
        *out = static_cast<char>('0' + u);
        return out + 1;
    }
    if (u < 100)
        return putTwoDigits(out, u);
    if (u < 1000) {
        *out = static_cast<char>('0' + u / 100);
        return putTwoDigits(out + 1, u % 100);
    }
    return std::to_chars(out, out + 11, v).ptr;
}

// Micro-degrees as "-12.345678" at `out`; returns the end.
char* putCoordinate(char* out, std::int32_t micro)
{
    // The magnitude in 32 bits unsigned: INT32_MIN's as well.
    const auto bits = static_cast<std::uint32_t>(micro);
    const std::uint32_t magnitude = micro < 0 ? 0u - bits : bits;
    if (micro < 0)
        *out++ = '-';
    const std::uint32_t whole = magnitude / 1000000;
    out = whole < 1000 ? putInteger(out, static_cast<std::int32_t>(whole)) : std::to_chars(out, out + 12, whole).ptr;
    *out++ = '.';
    const std::uint32_t fraction = magnitude % 1000000;
    out = putTwoDigits(out, fraction / 10000);
    out = putTwoDigits(out, fraction / 100 % 100);
    return putTwoDigits(out, fraction % 100);
}

} // namespace

std::string formatCoordinate(std::int32_t micro)
{
    char text[24];
    return {text, putCoordinate(text, micro)};
}

char* putPointLine(char* out, std::int32_t latMicro, std::int32_t lonMicro, std::int32_t code, std::int32_t last)
{
    // "  " lat ",  " lon "," code ", " last CR LF: at most 2 + 12 + 3 + 12 +
    // 1 + 11 + 2 + 11 + 2 characters; a number of 32 bits takes at most 11.
    auto put = [&](std::string_view piece) { out = std::copy(piece.begin(), piece.end(), out); };
    put("  ");
    out = putCoordinate(out, latMicro);
    put(",  ");
    out = putCoordinate(out, lonMicro);
    put(",");
    out = putInteger(out, code);
    put(", ");
    out = putInteger(out, last);
    put(LineEnd);
    return out;
}

std::string formatPointLine(std::int32_t latMicro, std::int32_t lonMicro, std::int32_t code, std::int32_t last)
{
    char text[PointLineMax];
    return {text, putPointLine(text, latMicro, lonMicro, code, last)};
}

std::string countText(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    while (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9')
        ++at;
    std::size_t digits = at;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    const std::string_view number = text.substr(at, digits - at);
    if (number.empty() || number == "0")
        return "0";
    return (negative ? "-" : "") + std::string(number);
}

std::int32_t parseCount(std::string_view text)
{
    const std::string number = countText(text);
    std::int64_t value = 0;
    const bool negative = number[0] == '-';
    for (std::size_t at = negative ? 1 : 0; at < number.size(); ++at)
        value = std::min<std::int64_t>(value * 10 + (number[at] - '0'), std::int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

namespace {

// The usual point line, "  55.123456,  37.123456,0, ...", read without the
// C library's scanner, which costs a microsecond a line. Only a shape on
// which the scanner and this code cannot differ is taken: blanks or tabs,
// a plain decimal (optional minus, digits, optional point and digits)
// ended by a blank, a tab or a comma, and a code of at most nine digits.
// from_chars rounds as strtod does, so the doubles are the scanner's. Any
// other line goes to the scanner.
bool parseUsualPointLine(const char* p, const char* end, double& latitude, double& longitude, int& code)
{
    auto blanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    };
    auto decimal = [&](double& value) {
        const char* start = p;
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        // The digits as one integer and the count after the point, for the
        // exact short cut below; `digitCount` only tells whether they fit.
        std::uint64_t mantissa = 0;
        int digitCount = 0, fractionDigits = 0;
        const char* digits = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digitCount)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        if (p == digits)
            return false;
        if (p < end && *p == '.') {
            const char* fraction = ++p;
            for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digitCount)
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            if (p == fraction)
                return false;
            fractionDigits = static_cast<int>(p - fraction);
        }
        if (p < end && *p != ' ' && *p != '\t' && *p != ',')
            return false;
        // A mantissa up to 2^53 and a power of ten up to 10^22 are both
        // exact doubles, and one division of exact operands is correctly
        // rounded: the same double as from_chars gives, for a fraction of
        // its cost. Longer numbers take from_chars.
        static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (digitCount <= 19 && mantissa <= (std::uint64_t(1) << 53) && fractionDigits <= 22) {
            const double magnitude = static_cast<double>(mantissa) / PowersOfTen[fractionDigits];
            value = negative ? -magnitude : magnitude;
            return true;
        }
        return std::from_chars(start, p, value).ec == std::errc();
    };
    auto comma = [&] {
        blanks();
        if (p == end || *p != ',')
            return false;
        ++p;
        blanks();
        return true;
    };
    double lat = 0, lon = 0;
    blanks();
    if (!decimal(lat) || !comma() || !decimal(lon) || !comma())
        return false;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    const char* digits = p;
    int value = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 9)
        value = value * 10 + (*p++ - '0');
    if (p == digits || (p < end && *p >= '0' && *p <= '9'))
        return false;
    latitude = lat;
    longitude = lon;
    code = negative ? -value : value;
    return true;
}

} // namespace

void parsePointLine(std::string_view line, double& latitude, double& longitude, int& code)
{
    if (parseUsualPointLine(line.data(), line.data() + line.size(), latitude, longitude, code))
        return;
    // The scanner stops at the first field that does not match and keeps
    // the fields before it. Only latitude, longitude and code are ever
    // used; the track format's fields after them (altitude, date, time)
    // cannot change those three, so they are not scanned.
    std::sscanf(std::string(line).c_str(), "  %lf ,  %lf ,%d", &latitude, &longitude, &code);
}

} // namespace plt

// readTrack: loads the track into `points` and writes the six header lines
// of the output. Returns the number of points read; 0 is a failure.
int Potok::readTrack(std::int32_t& pointsAllocated)
{
    pointsAllocated = 0;
    ReadTrack track = receivedTrack  ? readReceivedTrack(*receivedTrack)
                      : foreignTrack ? readForeignTrack(*foreignTrack, onlyPart, foreignTracks)
                                     : readPltTrack(inputFile);
    if (track.named) {
        StatusText = inputName;
        showInputLine();
    }
    for (const std::string& alert : track.alerts) {
        StatusText = alert;
        showAlert();
    }
    noteWrite(writeTrackHeader(outputFile, track));
    pointsAllocated = track.headerRead() ? 1 : 0;
    takeTrack(std::move(track));
    return pointCount;
}

void Potok::takeTrack(ReadTrack&& track)
{
    pointCount = track.pointCount();
    headerCount = track.headerCount;
    points = std::move(track.points);
    partStarts = std::move(track.partStarts);
    offEarth = track.offEarth;
    numberedByRecord_ = track.numberedByRecord;
}

bool Potok::loadForeignTrack()
{
    foreignTrack.reset();
    filePartCount = 1;
    std::string error;
    if (!receivedTrack && foreignTracks.reads && foreignTracks.read && foreignTracks.reads(inputName)) {
        ForeignTrack read;
        if (foreignTracks.read(inputName, read, error)) {
            filePartCount = static_cast<std::int32_t>(std::min<std::size_t>(read.partStarts.size(), INT32_MAX));
            foreignTrack = std::move(read);
        }
    }
    if (error.empty() && onlyPart > filePartCount)
        error = texts::partMissing(onlyPart, filePartCount);
    if (error.empty())
        return true;
    foreignTrack.reset();
    showInputNotOpened();
    StatusText = error;
    showAlert();
    return false;
}

std::string Potok::offEarthText() const
{
    if (!offEarth)
        return {};
    // A GIS file's points are numbered as a block's records: its lines say nothing.
    return texts::offEarth(numberedByRecord_, offEarth->where, offEarth->latitude, offEarth->value);
}

std::shared_ptr<ReceivedBlock> receivedBlockFor(std::uint64_t size, platform::HandOverRefusal& refusal)
{
    if (size > platform::MaxHandOverBlock) {
        refusal = platform::HandOverRefusal::TooLarge;
        return nullptr;
    }
    try {
        auto block = std::make_shared<ReceivedBlock>();
        block->bytes.resize(static_cast<std::size_t>(platform::wholeRecordBytes(size)));
        return block;
    } catch (const std::bad_alloc&) {
        refusal = platform::HandOverRefusal::NoMemory;
        return nullptr;
    }
}

std::shared_ptr<ReceivedBlock> copyReceivedBlock(const void* lpData, std::uint32_t cbData,
                                                 platform::HandOverRefusal& refusal)
{
    std::shared_ptr<ReceivedBlock> block = receivedBlockFor(cbData, refusal);
    if (block && !block->bytes.empty())
        std::memcpy(block->bytes.data(), lpData, block->bytes.size());
    return block;
}

void Potok::alertGaps()
{
    // Distances on the ground, each step the short way round in longitude,
    // the longitude difference scaled at the step's own latitude.
    const double limit = static_cast<double>(GapBandWidths) * bandWidth * resolution; // micro-degrees
    if (!(limit > 0))
        return;
    std::size_t nextPart = 1;
    std::int64_t gaps = 0;
    const auto n = static_cast<std::size_t>(std::max(pointCount, 0));
    for (std::size_t i = 1; i < n && i < points.size(); ++i) {
        const bool newPart = nextPart < partStarts.size() && static_cast<std::size_t>(partStarts[nextPart]) == i;
        if (newPart)
            ++nextPart;
        const TrackPoint& a = points[i - 1];
        const TrackPoint& b = points[i];
        const double dy = static_cast<double>(b.y) - a.y;
        const double across = static_cast<double>(ground::wrapLongitude(static_cast<std::int64_t>(b.x) - a.x));
        // The scale is at most 1: a step shorter than the limit unscaled,
        // by a margin far beyond the rounding of either sum, is no gap, and
        // needs no cosine. Nearly every step of a track is one.
        if (across * across + dy * dy < limit * limit * (1 - 1e-9))
            continue;
        const double midLatitude = (static_cast<double>(a.y) + b.y) / 2e6 * (std::numbers::pi / 180.0);
        const double dx = across * std::cos(midLatitude);
        const double micro = std::hypot(dx, dy);
        if (!(micro > limit))
            continue;
        if (++gaps > GapsNamed)
            continue;
        const double metres = micro * ground::MetresPerMicroDegree;
        StatusText = newPart ? texts::gapBetweenParts(metres, static_cast<std::int64_t>(nextPart) - 1)
                             : texts::gapBetweenPoints(metres, static_cast<std::int64_t>(i));
        showAlert();
    }
    if (gaps > GapsNamed) {
        StatusText = texts::moreGaps(gaps - GapsNamed);
        showAlert();
    }
}

std::string Potok::trackSizeText() const
{
    return texts::trackSize(pointCount, static_cast<std::int64_t>(partStarts.size()));
}
