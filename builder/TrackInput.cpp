// Track input: readTrack, the first step of a build, and the PLT line format.
#include "builder/TrackInput.h"

#include "builder/GroundScale.h"
#include "builder/Potok.h"
#include "formats/OgrFormats.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace plt {

bool readPiece(std::FILE* file, Piece& piece)
{
    piece.hasLineEnd = false;
    bool readAny = false;
    // At 198 characters the line end still fits (it counts as one); at 199
    // the piece is full and the line end, if next, starts the next piece.
    // The stream belongs to one thread, the build's: no lock per character.
    char text[MaxPiece];
    std::size_t length = 0;
    while (length < MaxPiece) {
        int c = getc_unlocked(file);
        if (c == EOF)
            break;
        readAny = true;
        if (c == '\n') {
            piece.hasLineEnd = true;
            break;
        }
        if (c == '\r') {
            const int next = getc_unlocked(file);
            if (next == '\n') {
                piece.hasLineEnd = true;
                break;
            }
            if (next != EOF)
                std::ungetc(next, file);
        }
        text[length++] = static_cast<char>(c);
    }
    piece.text.assign(text, length);
    return readAny;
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

std::int32_t parseCount(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), std::int64_t(INT32_MAX) + 1);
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
        if (p < end && *p == '-')
            ++p;
        const char* digits = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == digits)
            return false;
        if (p < end && *p == '.') {
            const char* fraction = ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p == fraction)
                return false;
        }
        if (p < end && *p != ' ' && *p != '\t' && *p != ',')
            return false;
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

void parsePointLine(const std::string& line, double& latitude, double& longitude, int& code)
{
    if (parseUsualPointLine(line.data(), line.data() + line.size(), latitude, longitude, code))
        return;
    // The scanner stops at the first field that does not match and keeps
    // the fields before it. Only latitude, longitude and code are ever
    // used; the track format's fields after them (altitude, date, time)
    // cannot change those three, so they are not scanned.
    std::sscanf(line.c_str(), "  %lf ,  %lf ,%d", &latitude, &longitude, &code);
}

} // namespace plt

// readTrack: loads the track into `points` and writes the six header lines
// of the output. Returns the number of points read; 0 is a failure.
int Potok::readTrack(std::int32_t& pointsAllocated)
{
    pointsAllocated = 0;
    pointCount = 0;
    headerCount = 0;
    points.clear();
    offEarth.reset();
    if (receivedTrack)
        return readReceivedTrack(pointsAllocated);
    return foreignTrack ? readForeignTrack(pointsAllocated) : readTrackFile(pointsAllocated);
}

bool Potok::loadForeignTrack()
{
    foreignTrack.reset();
    if (receivedTrack || !readsWithOgr(inputName))
        return true;
    std::vector<DegreePoint> read;
    std::string error;
    if (!readTrackWithOgr(inputName, read, error)) {
        showInputNotOpened();
        StatusText = error;
        showAlert();
        return false;
    }
    foreignTrack = std::move(read);
    return true;
}

int Potok::readTrackFile(std::int32_t& pointsAllocated)
{
    plt::Piece piece;
    // The file's own line numbers, for messages: a long line read in several
    // pieces is still one line.
    std::int64_t nextLine = 1, line = 0;
    auto read = [&] {
        if (!plt::readPiece(inputFile, piece))
            return false;
        line = nextLine;
        if (piece.hasLineEnd)
            ++nextLine;
        return true;
    };
    if (!read())
        return 0;
    noteWrite(plt::writePiece(outputFile, piece));
    StatusText = inputName;
    showInputLine();

    for (int headerLine = 2; headerLine <= 4; ++headerLine) {
        if (!read())
            return 0;
        noteWrite(plt::writePiece(outputFile, piece));
    }

    if (!read())
        return 0;
    noteWrite(plt::writeLine(outputFile, plt::DescriptionLine));

    if (!read())
        return 0;
    headerCount = plt::parseCount(piece.text);
    noteWrite(plt::writePiece(outputFile, piece));

    // Every point line is read, whatever the count line says: programs that
    // write this format put 0 there or no number at all. The array grows as
    // lines come, so memory follows the lines, never the announced count.
    pointsAllocated = 1;

    double latitude = 0, longitude = 0; // kept from line to line
    // A blank line still repeats the point before it (as it always did), but
    // it is no point line of the file's: a file that ends in one and counts
    // its points right gets no alert.
    std::int64_t pointLines = 0;
    while (pointCount < INT32_MAX && read()) {
        if (piece.text.find_first_not_of(" \t\r") != std::string::npos)
            ++pointLines;
        int code = outBreakCode;
        plt::parsePointLine(piece.text, latitude, longitude, code);
        outBreakCode = code;
        addPoint(line, latitude, longitude);
    }
    if (pointLines > 0 && pointLines != headerCount) {
        StatusText = "Точек " + std::to_string(pointLines) + ", в заголовке " + std::to_string(headerCount);
        showAlert();
    }
    return pointCount;
}

void Potok::noteOffEarth(std::int64_t where, double latitude, double longitude)
{
    if (offEarth)
        return;
    if (!ground::latitudeOnEarth(latitude))
        offEarth = OffEarth{where, true, latitude};
    else if (!ground::longitudeOnEarth(longitude))
        offEarth = OffEarth{where, false, longitude};
}

std::string Potok::offEarthText() const
{
    if (!offEarth)
        return {};
    // Six decimals as the track gives them; a value too long for a status
    // line (1e300) in exponent form.
    char value[64];
    std::snprintf(value, sizeof value, std::fabs(offEarth->value) < 1e9 ? "%f" : "%g", offEarth->value);
    // A GIS file's points are numbered as a block's records: its lines say nothing.
    return std::string("Неверные координаты в ") + (receivedTrack || foreignTrack ? "записи " : "строке ") +
           std::to_string(offEarth->where) + ": " + (offEarth->latitude ? "широта " : "долгота ") + value;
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

void Potok::writeStandardHeader(std::int32_t count)
{
    headerCount = count;
    noteWrite(plt::writeLine(outputFile, plt::HeaderLine1));
    noteWrite(plt::writeLine(outputFile, plt::HeaderLine2));
    noteWrite(plt::writeLine(outputFile, plt::HeaderLine3));
    noteWrite(plt::writeLine(outputFile, plt::HeaderLine4));
    noteWrite(plt::writeLine(outputFile, plt::DescriptionLine));
    noteWrite(plt::writeLine(outputFile, std::to_string(count)));
    points.reserve(static_cast<std::size_t>(count));
}

void Potok::addPoint(std::int64_t where, double latitude, double longitude)
{
    noteOffEarth(where, latitude, longitude);
    points.push_back({plt::toMicroDegrees(longitude), plt::toMicroDegrees(latitude)});
    ++pointCount;
}

int Potok::readReceivedTrack(std::int32_t& pointsAllocated)
{
    const std::int32_t count = receivedTrack->count();
    writeStandardHeader(count);
    pointsAllocated = 1;
    // Record: bytes 0..3 unused, longitude and latitude as little-endian doubles.
    static_assert(std::endian::native == std::endian::little, "records are little-endian doubles");
    const unsigned char* record = receivedTrack->bytes.data();
    for (std::int32_t i = 0; i < count; ++i, record += ReceivedBlock::RecordSize) {
        double longitude = 0, latitude = 0;
        std::memcpy(&longitude, record + 4, sizeof longitude);
        std::memcpy(&latitude, record + 12, sizeof latitude);
        addPoint(static_cast<std::int64_t>(i) + 1, latitude, longitude);
    }
    return pointCount;
}

int Potok::readForeignTrack(std::int32_t& pointsAllocated)
{
    StatusText = inputName;
    showInputLine();
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(foreignTrack->size(), INT32_MAX));
    writeStandardHeader(count);
    pointsAllocated = 1;
    for (std::int32_t i = 0; i < count; ++i)
        addPoint(static_cast<std::int64_t>(i) + 1, (*foreignTrack)[static_cast<std::size_t>(i)].lat,
                 (*foreignTrack)[static_cast<std::size_t>(i)].lon);
    // The doubles are not needed past here: a long track holds its memory once.
    std::vector<DegreePoint>().swap(*foreignTrack);
    return pointCount;
}
