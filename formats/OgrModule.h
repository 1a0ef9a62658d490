#pragma once
// The entry points of the GDAL module (see OgrFormats.h): functions with C
// linkage, found by plain names; their arguments are the tool's own types,
// as the module is built with the tool and installed beside it.
#include "formats/OgrExport.h"
#include "formats/OgrFormats.h"

#include <string>
#include <vector>

// GDAL's limit on the size of one GeoJSON object, in MB of its own estimate,
// which grows by about 175 bytes a point: its default, 200, stops a track at
// 1.2 million points; 1024 takes in some 6 million, which GDAL reads in about
// 3 GiB. A file past it is refused with the limit named.
inline constexpr int OgrMaxGeoJsonObjectMb = 1024;

// 0 when the track was read into `track`, else `error` says why.
extern "C" int kordava_ogr_read_track(const char* path, ForeignTrack* track, std::string* error);
inline constexpr const char* OgrReadEntry = "kordava_ogr_read_track";

// One file the writer made: its name (no folder) and bytes.
struct OgrFile {
    std::string name;
    std::string bytes;
};

// Writes the zones as a data set of `format` named `fileName` (no folder),
// with one layer named after it, into memory and hands back each file made
// (a shapefile's side files too); 0 when written, else `error`.
extern "C" int kordava_ogr_write_zones(int format, const char* fileName, const ExportGeometry* geometry,
                                       const std::vector<ExportProperty>* properties, std::vector<OgrFile>* files,
                                       std::string* error);
inline constexpr const char* OgrWriteEntry = "kordava_ogr_write_zones";
