// Reading a track into a value: a PLT file's lines, a block's records, a GIS
// file's points.
#include "builder/TrackRead.h"

#include "builder/Texts.h"
#include "builder/TrackInput.h"
#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "values/GroundScale.h"

#include <algorithm>
#include <climits>

#include <sys/stat.h>

namespace {

// Adds a point read from `where` (a line of the file or a record, from 1),
// noting the first one off the Earth.
void addPoint(ReadTrack& track, std::int64_t where, double latitude, double longitude)
{
    if (!track.offEarth) {
        if (!ground::latitudeOnEarth(latitude))
            track.offEarth = OffEarthPoint{where, true, latitude};
        else if (!ground::longitudeOnEarth(longitude))
            track.offEarth = OffEarthPoint{where, false, longitude};
    }
    track.points.push_back({plt::toMicroDegrees(longitude), plt::toMicroDegrees(latitude)});
}

// A track that came without a header gets the fixed one, stating `count`.
void takeStandardHeader(ReadTrack& track, std::int32_t count)
{
    track.standardHeader = true;
    track.headerCount = count;
    track.points.reserve(static_cast<std::size_t>(count));
}

} // namespace

ReadTrack readPltTrack(std::FILE* file)
{
    ReadTrack track;
    plt::PieceReader reader(file);
    plt::Piece piece;
    // The file's own line numbers, for messages.
    std::int64_t line = 0;
    // The first piece of the next line: a point line is parsed from its
    // first 199 characters, where its coordinates and code stand.
    auto read = [&] {
        if (!reader.nextLine(piece))
            return false;
        ++line;
        return true;
    };
    // A header line is kept whole, however long, as the output copies it.
    auto keepRead = [&] {
        ReadTrack::HeaderLine kept{std::string(piece.text), piece.hasLineEnd};
        plt::Piece tail;
        while (reader.lineGoesOn() && reader.next(tail)) {
            kept.text.append(tail.text);
            kept.lineEnd = tail.hasLineEnd;
        }
        track.header.push_back(std::move(kept));
    };
    auto keepLine = [&] {
        if (!read())
            return false;
        keepRead();
        return true;
    };
    if (!keepLine())
        return track;
    track.named = true;

    for (int headerLine = 2; headerLine <= 4; ++headerLine)
        if (!keepLine())
            return track;

    // The description line takes the fifth line's place in the output.
    if (!read())
        return track;
    track.header.push_back({});

    if (!read())
        return track;
    track.headerCount = plt::parseCount(piece.text);
    const std::string countText = plt::countText(piece.text);
    keepRead();

    // Every point line is read, whatever the count line says: programs that
    // write this format put 0 there or no number at all. The array grows as
    // lines come, so memory follows the lines, never the announced count.
    double latitude = 0, longitude = 0; // kept from line to line
    int code = 0;                       // likewise, and not used further
    // A blank line still repeats the point before it (as it always did), but
    // it is no point line of the file's: a file that ends in one and counts
    // its points right gets no alert.
    std::int64_t pointLines = 0;
    track.partStarts.assign(1, 0);
    while (track.points.size() < static_cast<std::size_t>(INT32_MAX) && read()) {
        if (!std::all_of(piece.text.begin(), piece.text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }))
            ++pointLines;
        plt::parsePointLine(piece.text, latitude, longitude, code);
        addPoint(track, line, latitude, longitude);
    }
    // The count as the file writes it: one beyond 32 bits is no match for
    // any track, and is shown as it stands, not as the saturated number.
    if (pointLines > 0 && std::to_string(pointLines) != countText)
        track.alerts.push_back(texts::pointCountDiffers(pointLines, countText));
    return track;
}

ReadTrack readReceivedTrack(const ReceivedBlock& block)
{
    ReadTrack track;
    track.numberedByRecord = true;
    const std::int32_t count = block.count();
    takeStandardHeader(track, count);
    track.partStarts.assign(1, 0);
    const unsigned char* record = block.bytes.data();
    for (std::int32_t i = 0; i < count; ++i, record += ReceivedBlock::RecordSize) {
        const platform::HandOverPoint point = platform::readHandOverRecord(record);
        addPoint(track, static_cast<std::int64_t>(i) + 1, point.latitude, point.longitude);
    }
    return track;
}

ReadTrack readForeignTrack(ForeignTrack& foreign, int onlyPart, const ForeignTrackReader& reader)
{
    ReadTrack track;
    track.named = true;
    track.numberedByRecord = true;
    if (reader.alerts)
        track.alerts = reader.alerts(foreign);
    // The parts built: every one in file order, or the one asked for.
    const std::vector<std::size_t>& starts = foreign.partStarts;
    const std::size_t total = foreign.points.size();
    std::size_t begin = 0, end = total;
    if (onlyPart > 0 && static_cast<std::size_t>(onlyPart) <= starts.size()) {
        begin = starts[static_cast<std::size_t>(onlyPart) - 1];
        end = static_cast<std::size_t>(onlyPart) < starts.size() ? starts[static_cast<std::size_t>(onlyPart)] : total;
    }
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(end - begin, INT32_MAX));
    takeStandardHeader(track, count);
    if (onlyPart > 0)
        track.partStarts.assign(1, 0);
    else
        for (const std::size_t start : starts)
            if (start < static_cast<std::size_t>(count))
                track.partStarts.push_back(static_cast<std::int32_t>(start));
    for (std::int32_t i = 0; i < count; ++i) {
        const DegreePoint& p = foreign.points[begin + static_cast<std::size_t>(i)];
        addPoint(track, static_cast<std::int64_t>(begin) + i + 1, p.lat, p.lon);
    }
    // The doubles are not needed past here: a long track holds its memory once.
    std::vector<DegreePoint>().swap(foreign.points);
    return track;
}

std::optional<ReadTrack> readTrackFile(const std::string& path, int onlyPart, const ForeignTrackReader& gis,
                                       std::string& error)
{
    error.clear();
    // As the build job opens its input: without waiting (a pipe is refused
    // with its kind), and a folder holds no track.
    std::string refusal;
    const platform::FileHandle input(platform::openForReading(path, refusal));
    struct stat info {};
    if (!input || ::fstat(::fileno(input.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        if (!refusal.empty())
            error = platform::notAFileText(refusal);
        return std::nullopt;
    }
    std::size_t parts = 1;
    if (gis.reads && gis.read && gis.reads(path)) {
        ForeignTrack foreign;
        if (!gis.read(path, foreign, error))
            return std::nullopt;
        parts = foreign.partStarts.size();
        if (onlyPart <= 0 || static_cast<std::size_t>(onlyPart) <= parts)
            return readForeignTrack(foreign, onlyPart, gis);
    } else if (onlyPart <= 1) {
        return readPltTrack(input.get());
    }
    error = texts::partMissing(onlyPart, static_cast<std::int32_t>(std::min<std::size_t>(parts, INT32_MAX)));
    return std::nullopt;
}

bool writeTrackHeader(std::FILE* output, const ReadTrack& track)
{
    if (track.standardHeader)
        return plt::writeLine(output, plt::HeaderLine1) && plt::writeLine(output, plt::HeaderLine2) &&
               plt::writeLine(output, plt::HeaderLine3) && plt::writeLine(output, plt::HeaderLine4) &&
               plt::writeLine(output, plt::DescriptionLine) &&
               plt::writeLine(output, std::to_string(track.headerCount));
    for (std::size_t i = 0; i < track.header.size(); ++i) {
        const ReadTrack::HeaderLine& line = track.header[i];
        const bool written = i == 4 ? plt::writeLine(output, plt::DescriptionLine)
                                    : plt::writePiece(output, plt::Piece{line.text, line.lineEnd, false});
        if (!written)
            return false;
    }
    return true;
}
