#pragma once
// The zones written through GDAL's module (see OgrFormats.h): the formats
// only GDAL writes. The export's values come made (values/ExportValues.h).
#include "formats/OgrFormats.h"
#include "platform/WholeFile.h"
#include "values/ExportValues.h"

#include <string>
#include <vector>

// Writes the export geometry with its properties as one feature to `path`
// (.gpkg, .shp with its side files, .fgb), in WGS 84. Each file is published
// whole (platform/WholeFile.h): GDAL writes into memory, and every file it
// made is then written out under a temporary name and renamed into place, a
// shapefile's side files before the .shp itself, so that a reader that finds
// the new .shp finds its new side files too. False with `failure` when the
// module is missing (GDAL's words naming no file) or a file cannot be made
// (GDAL's words about `path`) or written (the errno, and the file of the set).
bool writeZonesWithOgr(const std::string& path, ExportFormat format, const ExportGeometry& geometry,
                       const std::vector<ExportProperty>& properties, platform::WriteFailure& failure);
