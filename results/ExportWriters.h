#pragma once
// The writers of the formats written here, one a file, and what they share;
// formatExport (results/ZoneExport.h) picks one.
#include "results/ZoneExport.h"

#include <string>

std::string geoJsonExport(const ExportGeometry& geometry, const ExportInfo& info, const WrittenZones& zones);
std::string kmlExport(const ExportGeometry& geometry, const ExportInfo& info, const WrittenZones& zones);
std::string wktExport(const ExportGeometry& geometry);

// Longitude, `separator`, latitude: the written micro-degrees in degrees.
std::string exportPosition(const GeoPoint& point, const char* separator);
