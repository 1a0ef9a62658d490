// CSV tracks as loggers and exporters write them, read by the module itself:
// one point per row, from latitude and longitude columns (a hemisphere letter
// on the number or in a column of its own), or a geometry per row as WKT; the
// header may follow comment or preamble lines.
#include "formats/FormatTexts.h"
#include "formats/OgrTrackRead.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

namespace ogr_track {

namespace {

// The header is looked for among the first lines: a preamble is a few lines.
constexpr int HeaderSearchLines = 100;

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The separator of a line: the most frequent of the usual ones outside quotes.
char separatorOf(const std::string& line)
{
    const char candidates[] = {',', ';', '\t', '|'};
    int counts[4] = {};
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        for (int i = 0; i < 4 && !quoted; ++i)
            counts[i] += c == candidates[i];
    }
    return candidates[std::max_element(counts, counts + 4) - counts];
}

std::vector<std::string> fields(const std::string& line, char separator)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                out.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == separator && !quoted) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Which column holds what, by its name in any letter case.
struct Columns {
    std::optional<std::size_t> lat, lon, ns, ew, wkt;
    bool points() const { return lat && lon; }
    bool any() const { return points() || wkt; }
};

Columns columnsOf(const std::vector<std::string>& names)
{
    static const char* const Ns[] = {"ns", "sn", "latref", "latituderef", "lathemisphere", "latitudehemisphere",
                                     "latdir", "latitudedir"};
    static const char* const Ew[] = {"ew", "we", "lonref", "longref", "longituderef", "lonhemisphere",
                                     "longhemisphere", "longitudehemisphere", "londir", "longdir", "longitudedir"};
    static const char* const Wkt[] = {"wkt", "geom", "geometry", "the_geom"};
    const auto among = [](const std::string& name, const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char* n) { return name == n; });
    };
    Columns c;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = lower(trimmed(names[i]));
        std::string letters; // "N/S", "lat_ref": the name's letters and digits alone
        for (const char ch : name)
            if (std::isalnum(static_cast<unsigned char>(ch)))
                letters += ch;
        if (among(letters, Ns))
            c.ns = c.ns.value_or(i);
        else if (among(letters, Ew))
            c.ew = c.ew.value_or(i);
        else if (name.starts_with("lat") || name == "y")
            c.lat = c.lat.value_or(i);
        else if (name.starts_with("lon") || name.starts_with("lng") || name == "x")
            c.lon = c.lon.value_or(i);
        else if (among(name, Wkt))
            c.wkt = c.wkt.value_or(i);
    }
    return c;
}

enum class Cell { Number, Empty, Bad };

// A coordinate cell: a number, with a hemisphere letter before or after it
// (49.0733336N, W125.7648551) where `letters` has them (north/east first);
// a southern or western letter makes the value negative, whatever its sign.
// In a file whose separator is no comma, a decimal comma is read as a point
// (55,7512: a spreadsheet of a Russian locale writes so).
Cell coordinate(std::string_view text, const char (&letters)[2], char separator, double& value)
{
    text = trimmed(text);
    std::string pointed;
    if (separator != ',' && text.find(',') != std::string_view::npos &&
        text.find(',') == text.rfind(',') && text.find('.') == std::string_view::npos) {
        pointed = std::string(text);
        pointed[pointed.find(',')] = '.';
        text = pointed;
    }
    if (text.empty())
        return Cell::Empty;
    int sign = 0;
    const auto letterSign = [&](char c) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return c == letters[0] ? 1 : c == letters[1] ? -1 : 0;
    };
    if ((sign = letterSign(text.back())) != 0)
        text.remove_suffix(1);
    else if ((sign = letterSign(text.front())) != 0)
        text.remove_prefix(1);
    if (!parseNumber(text, value))
        return Cell::Bad;
    if (sign != 0)
        value = sign * std::abs(value);
    return Cell::Number;
}

// A hemisphere column's letter turns the number's sign the same way.
void applyHemisphere(std::string_view text, const char (&letters)[2], double& value)
{
    text = trimmed(text);
    if (text.empty())
        return;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    if (c == letters[0])
        value = std::abs(value);
    else if (c == letters[1])
        value = -std::abs(value);
}

std::string names(const std::vector<std::string>& header)
{
    std::string out;
    for (const std::string& name : header) {
        if (out.size() > 200) {
            out += ", ...";
            break;
        }
        out += (out.empty() ? "" : ", ") + std::string(trimmed(name));
    }
    return out;
}

} // namespace

bool readCsv(const std::string& path, TrackCollector& track, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = format_texts::NotReadable;
        return false;
    }
    static constexpr char NorthSouth[2] = {'N', 'S'}, EastWest[2] = {'E', 'W'};
    std::string line;
    std::int64_t lineNumber = 0;
    const auto next = [&] {
        if (!std::getline(in, line))
            return false;
        ++lineNumber;
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    const auto skipped = [&] {
        const std::string_view t = trimmed(line);
        return t.empty() || t.front() == '#';
    };

    // The header: the first line that names coordinate columns, past
    // comments and a preamble.
    Columns columns;
    char separator = ',';
    std::vector<std::string> firstHeader;
    while (lineNumber < HeaderSearchLines && next()) {
        if (skipped())
            continue;
        separator = separatorOf(line);
        const std::vector<std::string> header = fields(line, separator);
        if (firstHeader.empty())
            firstHeader = header;
        if ((columns = columnsOf(header)).any())
            break;
    }
    if (!columns.any()) {
        error = format_texts::noCsvColumns(names(firstHeader));
        return false;
    }

    while (next()) {
        if (skipped())
            continue;
        const std::vector<std::string> row = fields(line, separator);
        const auto cell = [&](std::optional<std::size_t> column) -> std::string_view {
            return column && *column < row.size() ? std::string_view(row[*column]) : std::string_view();
        };
        if (columns.points()) {
            double lat = 0, lon = 0;
            const Cell y = coordinate(cell(columns.lat), NorthSouth, separator, lat);
            const Cell x = coordinate(cell(columns.lon), EastWest, separator, lon);
            if (y == Cell::Bad || x == Cell::Bad) {
                track.unreadRow(lineNumber);
            } else if (y == Cell::Empty || x == Cell::Empty) {
                track.emptyPoint();
            } else {
                applyHemisphere(cell(columns.ns), NorthSouth, lat);
                applyHemisphere(cell(columns.ew), EastWest, lon);
                track.separatePoint(lon, lat);
            }
            continue;
        }
        const std::string wkt(trimmed(cell(columns.wkt)));
        if (wkt.empty()) {
            track.emptyPoint();
            continue;
        }
        OGRGeometry* geometry = nullptr;
        if (OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &geometry) != OGRERR_NONE || !geometry) {
            track.unreadRow(lineNumber);
            continue;
        }
        track.addGeometry(*geometry);
        OGRGeometryFactory::destroyGeometry(geometry);
    }
    return true;
}

} // namespace ogr_track
