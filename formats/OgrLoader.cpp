// What the fronts and the builder link of the GIS formats: telling a PLT
// file from the others, and loading the module for the rest. No GDAL here.
#include "formats/OgrFormats.h"

#include "formats/FormatTexts.h"
#include "formats/OgrModule.h"

#include "platform/FileHandle.h"
#include "platform/FileKind.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "platform/WholeFileSet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>


namespace {

std::string lowerExtension(const std::string& path)
{
    std::string ext = platform::utf8Name(platform::fsPath(path).extension());
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

template <typename Entry>
Entry* moduleFunction(const char* name, std::string& error)
{
#ifdef KORDAVA_OGR_MODULE
    return reinterpret_cast<Entry*>(
        platform::moduleEntry(platform::besideExecutable(KORDAVA_OGR_MODULE), name, "GDAL", error));
#else
    (void)name;
    error = "this build has no GDAL";
    return nullptr;
#endif
}

} // namespace

bool ogrBuilt()
{
#ifdef KORDAVA_OGR_MODULE
    return true;
#else
    return false;
#endif
}

bool readsWithOgr(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".plt")
        return false;
    unsigned char head[64] = {};
    std::size_t length = 0;
    // Only a regular file is looked into (the null device holds nothing):
    // a pipe would wait for a writer, and its bytes, once read here, would
    // be missing from the track.
    std::string refusal;
    if (platform::FileHandle file{platform::openForReading(path, refusal)})
        length = std::fread(head, 1, sizeof head, file.get());
    const auto startsWith = [&](const char* magic, std::size_t size) {
        return length >= size && std::memcmp(head, magic, size) == 0;
    };
    if (startsWith("OziExplorer", 11))
        return false;
    for (const char* known : OgrTrackExtensions)
        if (ext == std::string(".") + known)
            return true;
    // Past a UTF-8 byte order mark and blanks: an XML or a JSON document.
    std::size_t at = startsWith("\xEF\xBB\xBF", 3) ? 3 : 0;
    while (at < length && std::isspace(head[at]))
        ++at;
    if (at < length && (head[at] == '<' || head[at] == '{'))
        return true;
    return startsWith("PK\x03\x04", 4) || startsWith("SQLite format 3", 16) ||
           startsWith("\x00\x00\x27\x0a", 4) || startsWith("fgb\x03", 4);
}

std::vector<std::string> datasetFiles(const std::string& path)
{
    if (lowerExtension(path) != ".shp")
        return {path};
    const std::string base = path.substr(0, path.size() - 4);
    std::vector<std::string> files;
    for (const char* extension : {".shx", ".dbf", ".prj", ".cpg", ".shp"})
        files.push_back(base + extension);
    return files;
}

bool readTrackWithOgr(const std::string& path, ForeignTrack& track, std::string& error)
{
    // A shapefile that a killed export left half replaced is its earlier set
    // again before it is read.
    if (lowerExtension(path) == ".shp")
        platform::repairSet(datasetFiles(path).back());
    // GDAL opens the file by its name and would wait on a pipe for ever:
    // what the name leads to is looked at first.
    std::string refusal;
    platform::FileHandle file(platform::openForReading(path, refusal));
    if (!refusal.empty()) {
        error = platform::notAFileText(refusal);
        return false;
    }
    const auto read = moduleFunction<decltype(kordava_ogr_read_track)>(OgrReadEntry, error);
    if (!read) {
        error = format_texts::NoModule + error;
        return false;
    }
    return read(path.c_str(), &track, &error) == 0;
}

std::vector<std::string> foreignTrackAlerts(const ForeignTrack& track)
{
    std::vector<std::string> alerts;
    if (track.separatePoints)
        alerts.emplace_back(format_texts::SeparatePoints);
    if (track.emptyPoints > 0)
        alerts.push_back(format_texts::emptyPointsSkipped(track.emptyPoints));
    if (track.unreadRows > 0)
        alerts.push_back(format_texts::csvRowsUnread(track.unreadRows, track.firstUnreadLine));
    if (track.unreadFeatures > 0)
        alerts.push_back(format_texts::featuresUnread(track.unreadFeatures, track.unreadWhy));
    return alerts;
}

bool writeZonesWithOgr(const std::string& path, ExportFormat format, const ExportGeometry& geometry,
                       const std::vector<ExportProperty>& properties, platform::WriteFailure& failure)
{
    using Cause = platform::WriteFailure::Cause;
    std::string error;
    const auto write = moduleFunction<decltype(kordava_ogr_write_zones)>(OgrWriteEntry, error);
    if (!write) {
        failure = {Cause::Library, {}, 0, error};
        return false;
    }
    const std::filesystem::path target(path);
    std::vector<OgrFile> files;
    if (write(static_cast<int>(format), target.filename().string().c_str(), &geometry, &properties, &files, &error) !=
        0) {
        failure = {Cause::Library, path, 0, error};
        return false;
    }
    // Only the files the data set is known to be made of are written (so
    // that the check against the run's other files saw every one), the
    // main file last, and all of them as one set (platform/WholeFileSet.h).
    const std::vector<std::string> expected = datasetFiles(path);
    std::vector<platform::SetMember> members;
    for (const std::string& name : expected) {
        const std::string fileName = std::filesystem::path(name).filename().string();
        const auto made = std::find_if(files.begin(), files.end(), [&](const OgrFile& f) { return f.name == fileName; });
        if (made != files.end())
            members.push_back({name, std::move(made->bytes)});
    }
    const auto unexpected = std::find_if(files.begin(), files.end(), [&](const OgrFile& f) {
        return std::none_of(expected.begin(), expected.end(), [&](const std::string& name) {
            return std::filesystem::path(name).filename().string() == f.name;
        });
    });
    if (unexpected != files.end() || members.empty()) {
        failure = {Cause::Library, path, 0,
                   "GDAL made " +
                       (members.empty() ? std::string("no file of it") : "the unexpected file " + unexpected->name)};
        return false;
    }
    int errorNumber = 0;
    std::string failed;
    if (!platform::writeWholeSet(members, errorNumber, failed)) {
        failure = {Cause::System, failed, errorNumber, {}};
        return false;
    }
    return true;
}
