// The zones of a finished build, read back from its polygon file.
#include "results/WrittenZones.h"

#include "builder/TrackInput.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "platform/Paths.h"

#include <cstdio>
#include <fstream>

namespace {

// A written coordinate: optional minus, whole degrees, point, exactly six
// digits. Exact: "-0.000123" is -123.
bool parseCoordinate(const std::string& s, std::size_t& at, std::int32_t& micro)
{
    // The sign is kept apart because a whole part of 0 cannot carry it. "55.123456" gives 55 *
    // 1000000 + 123456 = 55123456.
    const bool negative = at < s.size() && s[at] == '-';
    if (negative)
        ++at;
    std::int64_t whole = 0;
    std::size_t digits = 0;
    // Four digits at most, so the sum cannot overflow; a fifth digit is met where the point should
    // be and refuses the text.
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 4) {
        whole = whole * 10 + (s[at++] - '0');
        ++digits;
    }
    if (digits == 0 || at >= s.size() || s[at] != '.')
        return false;
    ++at;
    std::int64_t fraction = 0;
    // A seventh digit is not read here; it stops the caller, which expects a comma next.
    for (int i = 0; i < 6; ++i, ++at) {
        if (at >= s.size() || s[at] < '0' || s[at] > '9')
            return false;
        fraction = fraction * 10 + (s[at] - '0');
    }
    const std::int64_t v = whole * 1000000 + fraction;
    micro = static_cast<std::int32_t>(negative ? -v : v);
    // The limits of a 32-bit integer: 2147.483648 passes only with a minus. The value is already
    // stored by now, so it counts only when the result is true.
    return v <= 2147483648LL && (negative || v <= 2147483647LL);
}

// Moves the position past the characters that match, also when a later one does not.
bool expect(const std::string& s, std::size_t& at, const char* text)
{
    for (; *text; ++text, ++at)
        if (at >= s.size() || s[at] != *text)
            return false;
    return true;
}

// Nine digits at most, so the value fits an int. A tenth digit stays unread and fails the caller's
// next check; a sign is not accepted.
bool parseSmallInt(const std::string& s, std::size_t& at, int& value)
{
    const std::size_t begin = at;
    value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - begin < 9)
        value = value * 10 + (s[at++] - '0');
    return at > begin;
}

// Windows-1251 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Three bytes reach up to U+FFFF, so larger values must not be passed. U+0410 takes the two-byte
// form: 0xC0 | 0x10 and 0x80 | 0x10, the bytes D0 90.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes each sequence, since the lead and trailing bytes alone do not show a value that is
// overlong or a surrogate. Empty text is valid.
bool isValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int more = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // 0xC0 and 0xC1 could only start overlong forms of ASCII, so the range begins at 0xC2.
            more = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // The index of the sequence's last byte must lie inside the text; a sequence cut off at
        // the end is invalid.
        if (i + static_cast<std::size_t>(more) >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode.
        if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

} // namespace

// The && chain runs left to right and each step moves the position on, so the order of the calls
// is the form of the line. Latitude comes first. The last number must be there, but its value is
// dropped, and text after it refuses the line. On false, point and code may be partly set.
bool parseWrittenPointLine(const std::string& line, GeoPoint& point, int& code)
{
    std::size_t at = 0;
    int last = 0;
    return expect(line, at, "  ") && parseCoordinate(line, at, point.lat) && expect(line, at, ",  ") &&
           parseCoordinate(line, at, point.lon) && expect(line, at, ",") && parseSmallInt(line, at, code) &&
           expect(line, at, ", ") && parseSmallInt(line, at, last) && at == line.size();
}

// The whole file is read, its last lines are cut out from the end backwards, and these are then
// parsed forwards and shared out to the zones.
bool readWrittenZones(const std::string& path, std::int64_t pointLines, std::int64_t outerLines, bool outerBuilt,
                      WrittenZones& zones, std::string& error)
{
    zones = WrittenZones{};
    zones.outerBuilt = outerBuilt;
    // Opening at the end lets tellg give the size. Binary mode keeps CR LF as written, which the
    // walk back depends on.
    std::ifstream in(platform::fsPath(path), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size < 0 || !in.seekg(0) || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        error = "cannot read " + path;
        return false;
    }

    // Every point line ends with CR LF; walk back over the last pointLines of them.
    std::vector<std::string> lines(static_cast<std::size_t>(pointLines < 0 ? 0 : pointLines));
    std::size_t end = text.size();
    // The test comes before the decrement, so the unsigned counter stops at 0 without wrapping.
    // Filling from the back leaves the lines in file order.
    for (std::size_t k = lines.size(); k-- > 0;) {
        if (end < 2 || text.compare(end - 2, 2, "\r\n") != 0) {
            error = path + ": fewer point lines than the build wrote";
            return false;
        }
        const std::size_t lineEnd = end - 2;
        std::size_t begin = lineEnd;
        // Stops just after the previous line feed, so the next round finds that line's own CR LF
        // at its end.
        while (begin > 0 && text[begin - 1] != '\n')
            --begin;
        lines[k] = text.substr(begin, lineEnd - begin);
        end = begin;
    }

    for (std::size_t k = 0; k < lines.size(); ++k) {
        GeoPoint p;
        int code = 0;
        if (!parseWrittenPointLine(lines[k], p, code)) {
            error = path + ": not a point line of this program: '" + lines[k] + "'";
            return false;
        }
        // The first outerLines lines go to the outer zone whatever their code, so a code of 1 on
        // its first line opens no inner zone.
        if (static_cast<std::int64_t>(k) < outerLines)
            zones.outer.push_back(p);
        else {
            // The first line after the outer zone opens an inner zone even without code 1, so
            // back() has one to return.
            if (code == 1 || zones.inner.empty())
                zones.inner.emplace_back();
            zones.inner.back().push_back(p);
        }
    }
    return true;
}

// The choice is made for the text as a whole: one invalid sequence makes every byte from 0x80 up
// count as Windows-1251. Byte 0xCF then becomes 0x0410 + 0x0F, U+041F. Plain ASCII comes back
// unchanged.
std::string trackTextToUtf8(const std::string& bytes)
{
    if (isValidUtf8(bytes))
        return bytes;
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xC0)
            appendUtf8(out, Cp1251High[b - 0x80]);
        else
            appendUtf8(out, static_cast<char32_t>(0x0410 + (b - 0xC0)));
    }
    return out;
}

std::string readTrackName(const std::string& path)
{
    std::string refusal;
    platform::FileHandle file(platform::openForReading(path, refusal));
    if (!file)
        return {};
    plt::PieceReader reader(file.get());
    plt::Piece piece;
    // Leaves the fifth line in piece when the loop ends.
    for (int line = 1; line <= 5; ++line)
        if (!reader.nextLine(piece))
            return {};
    // "0,2,255,Sample route,0,0,2,8421376": the name is the fourth field.
    std::size_t begin = 0;
    for (int field = 0; field < 3; ++field) {
        begin = piece.text.find(',', begin);
        if (begin == std::string::npos)
            return {};
        ++begin;
    }
    // If no comma follows the name, the count reaches past the end and substr takes the rest of
    // the line.
    std::string name(piece.text.substr(begin, piece.text.find(',', begin) - begin));
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    // A name of blanks alone has no first character to keep; substr would throw on npos.
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    // Trimming before the conversion cuts no character, as blank and tab are single bytes in both
    // encodings.
    return trackTextToUtf8(name);
}
