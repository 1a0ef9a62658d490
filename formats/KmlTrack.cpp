// KML and KMZ tracks, read by the module itself over GDAL's XML parser (which
// expands no entities and refuses deep nesting): the coordinates of every
// LineString and gx:Track, and of point placemarks, in document order, of
// every KML inside a KMZ.
#include "formats/FormatTexts.h"
#include "formats/OgrTrackRead.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ogr_track {

namespace {

struct XmlTree {
    void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};

// An element's name without its namespace prefix ("gx:Track" is "Track").
std::string_view localName(const CPLXMLNode& node)
{
    const std::string_view name = node.pszValue ? node.pszValue : "";
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const CPLXMLNode* child(const CPLXMLNode& node, std::string_view name)
{
    for (const CPLXMLNode* c = node.psChild; c; c = c->psNext)
        if (c->eType == CXT_Element && localName(*c) == name)
            return c;
    return nullptr;
}

std::string text(const CPLXMLNode* node)
{
    std::string out;
    if (node)
        for (const CPLXMLNode* c = node->psChild; c; c = c->psNext)
            if (c->eType == CXT_Text && c->pszValue)
                out += c->pszValue;
    return out;
}

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A coordinates element: tuples "lon,lat[,alt]" apart by white space (a
// blank after a comma, as some programs write, stays in its tuple). Each
// tuple without both coordinates is an empty point; an element without any
// tuple is one.
template <typename Add>
void tuples(const std::string& coordinates, TrackCollector& track, Add add)
{
    std::string joined;
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        if (!blank(coordinates[i])) {
            joined += coordinates[i];
            continue;
        }
        const std::size_t next = coordinates.find_first_not_of(" \t\r\n", i);
        const bool besideComma =
            (!joined.empty() && joined.back() == ',') || (next != std::string::npos && coordinates[next] == ',');
        if (!besideComma && !joined.empty())
            joined += ' ';
        i = (next == std::string::npos ? coordinates.size() : next) - 1; // past the whole run
    }
    bool any = false;
    std::size_t at = 0;
    while ((at = joined.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(joined.find(' ', at), joined.size());
        const std::string_view tuple(joined.data() + at, end - at);
        at = end;
        any = true;
        const auto comma = tuple.find(',');
        double lon = 0, lat = 0;
        if (comma != std::string_view::npos &&
            parseNumber(tuple.substr(0, comma), lon) &&
            parseNumber(tuple.substr(comma + 1, tuple.find(',', comma + 1) - comma - 1), lat))
            add(lon, lat);
        else
            track.emptyPoint();
    }
    if (!any)
        track.emptyPoint();
}

// gx:coord: "lon lat alt", apart by blanks; an empty one marks a pause.
bool coord(const std::string& value, double& lon, double& lat)
{
    std::size_t at = 0;
    std::string_view fields[2];
    for (std::string_view& field : fields) {
        at = value.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos)
            return false;
        const std::size_t end = std::min(value.find_first_of(" \t\r\n", at), value.size());
        field = std::string_view(value).substr(at, end - at);
        at = end;
    }
    return parseNumber(fields[0], lon) && parseNumber(fields[1], lat);
}

void readDocument(const CPLXMLNode* root, TrackCollector& track)
{
    // Document order without recursion: the parser allows nesting deeper
    // than a thread's stack would.
    std::vector<const CPLXMLNode*> pending;
    for (const CPLXMLNode* n = root; n; n = n->psNext)
        pending.push_back(n);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const CPLXMLNode* node = pending.back();
        pending.pop_back();
        if (node->eType != CXT_Element)
            continue;
        const std::string_view name = localName(*node);
        if (name == "LineString") {
            track.beginLine();
            tuples(text(child(*node, "coordinates")), track,
                   [&](double lon, double lat) { track.linePoint(lon, lat); });
        } else if (name == "Track") {
            track.beginLine();
            bool any = false;
            for (const CPLXMLNode* c = node->psChild; c; c = c->psNext) {
                if (c->eType != CXT_Element || localName(*c) != "coord")
                    continue;
                any = true;
                double lon = 0, lat = 0;
                if (coord(text(c), lon, lat))
                    track.linePoint(lon, lat);
                else
                    track.emptyPoint();
            }
            if (!any)
                track.emptyPoint();
        } else if (name == "Point") {
            bool first = true;
            // A point has one position; more would be a line nobody drew.
            tuples(text(child(*node, "coordinates")), track, [&](double lon, double lat) {
                if (first)
                    track.separatePoint(lon, lat);
                first = false;
            });
        } else if (name != "Polygon") {
            // Polygons are no track; everything else may hold one.
            const std::size_t at = pending.size();
            for (const CPLXMLNode* c = node->psChild; c; c = c->psNext)
                pending.push_back(c);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
        }
    }
}

bool endsWithKml(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".kml";
}

} // namespace

bool readKml(const std::string& path, TrackCollector& track, std::string& error)
{
    // A KMZ is a ZIP archive: its KML files in the archive's order, doc.kml
    // first as the format has it, and then the others, which some programs
    // write a day or a track each.
    std::vector<std::string> files;
    char head[4] = {};
    if (VSILFILE* file = VSIFOpenL(path.c_str(), "rb")) {
        if (VSIFReadL(head, 1, sizeof head, file) != sizeof head)
            std::memset(head, 0, sizeof head);
        VSIFCloseL(file);
    }
    if (std::memcmp(head, "PK\x03\x04", 4) == 0) {
        const std::string archive = "/vsizip/{" + path + "}";
        char** list = VSIReadDirRecursive(archive.c_str());
        for (char** entry = list; entry && *entry; ++entry)
            if (endsWithKml(*entry))
                files.push_back(archive + "/" + *entry);
        CSLDestroy(list);
        const auto doc = std::find_if(files.begin(), files.end(),
                                      [&](const std::string& f) { return f == archive + "/doc.kml"; });
        if (doc != files.end())
            std::rotate(files.begin(), doc, doc + 1);
        if (files.empty()) {
            error = format_texts::NoTrackLine;
            return false;
        }
    } else {
        files.push_back(path);
    }
    // The KML text of the whole file is held at once, its parsed tree a few
    // times over: a bound keeps a small KMZ that unpacks to gigabytes out.
    vsi_l_offset left = MaxKmlBytes;
    for (const std::string& file : files) {
        GByte* bytes = nullptr;
        vsi_l_offset size = 0;
        VSIStatBufL info{};
        if (VSIStatL(file.c_str(), &info) == 0 && static_cast<vsi_l_offset>(info.st_size) > left) {
            error = format_texts::kmlTooLarge(MaxKmlBytes >> 20);
            return false;
        }
        if (!VSIIngestFile(nullptr, file.c_str(), &bytes, &size, static_cast<GIntBig>(left))) {
            error = format_texts::NotReadable;
            return false;
        }
        left -= size;
        const std::unique_ptr<CPLXMLNode, XmlTree> tree(CPLParseXMLString(reinterpret_cast<const char*>(bytes)));
        VSIFree(bytes);
        if (!tree) {
            const char* message = CPLGetLastErrorMsg();
            error = std::string(format_texts::NotRecognised) +
                    (message && *message ? std::string(" (GDAL: ") + message + ")" : "");
            return false;
        }
        readDocument(tree.get(), track);
    }
    if (track.empty()) {
        error = format_texts::NoTrackLine;
        return false;
    }
    return true;
}

} // namespace ogr_track
