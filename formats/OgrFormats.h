#pragma once
// The GIS formats of the field, read and written with GDAL/OGR: tracks from
// GPX, KML/KMZ, GeoJSON, CSV, GeoPackage, Shapefile and FlatGeobuf, read
// here; zones to GeoPackage, Shapefile and FlatGeobuf (OgrExport.h).
//
// GDAL and the dozens of libraries behind it live in a module,
// kordava-polygon-ogr.so beside the executables, mapped only when such a file
// is read or written: a PLT build starts and runs as it did without it. This
// part is what the fronts link: no GDAL, no Qt. A build
// configured without GDAL has no module and says so when asked for a format
// it lacks.
#include "values/Track.h"

#include <string>
#include <vector>

// The extensions of the track files read through GDAL, lower case, without the dot.
inline constexpr const char* OgrTrackExtensions[] = {"gpx", "kml", "kmz", "geojson", "json",
                                                     "csv", "gpkg", "shp", "fgb"};

// This build has the module (GDAL was found when it was configured).
bool ogrBuilt();

// Whether a track file is read through GDAL rather than as a PLT file,
// decided from its name and first bytes alone so that a PLT build never loads
// GDAL. A PLT file stays PLT whatever it is called ("OziExplorer" on its
// first line, or the .plt extension); the GIS formats are told by their
// extension or by their first bytes (XML, a JSON object, a ZIP, SQLite or
// shapefile header); everything else is read as PLT, as every file always was.
bool readsWithOgr(const std::string& path);

// The files a data set named `path` is made of, as GDAL names them: the file
// itself, or for a shapefile (read or written) its .shx, .dbf, .prj and .cpg
// and, last, its .shp; their extensions are in lower case whatever the case
// of the name's own.
std::vector<std::string> datasetFiles(const std::string& path);

// The track's points in file order, in parts: every track and segment of a
// GPX (its routes, else its waypoints, only when it has no track), the
// LineString and gx:Track coordinates of every KML (of a KMZ too), the
// LineString and MultiLineString features of the other formats, the rows of
// a CSV (latitude and longitude columns, or WKT). A file without lines gives
// the track of its points in file order (marked so). Coordinates of another
// reference system are transformed to WGS 84; a file that names none is
// taken as WGS 84. What could not be read is counted in `track`, never made
// into a point. False with `error`, a status line, when the file gives no track.
bool readTrackWithOgr(const std::string& path, ForeignTrack& track, std::string& error);

// The alert lines of what a GIS file's reader left out or made of points,
// one per kind, in the order they are shown.
std::vector<std::string> foreignTrackAlerts(const ForeignTrack& track);

// The three above, for a build job (values/Track.h): what a front that reads
// the GIS formats hands the job.
inline ForeignTrackReader ogrTrackReader() { return {readsWithOgr, readTrackWithOgr, foreignTrackAlerts}; }
