#pragma once
// What the GIS formats say when a track cannot be read from a file: the
// alert line under the input's "Не открыт входной файл". The module adds
// GDAL's own message in brackets where GDAL gives one. And what they say of a
// track that was read, as alerts before it is built.
#include "values/Plural.h"

#include <cstdint>
#include <string>

namespace format_texts {

inline constexpr const char* NoModule = "Нет модуля GDAL: ";
inline constexpr const char* NotRecognised = "Формат файла не распознан";
inline constexpr const char* NotReadable = "Файл не читается";
inline constexpr const char* NoTrackLine = "В файле нет линии трека";
inline constexpr const char* NoGpxTrack = "В файле GPX нет трека, маршрута или точек";
inline constexpr const char* NoCsvColumns = "В файле CSV нет столбцов широты и долготы";
inline constexpr const char* NoTransform = "Система координат не переводится в WGS 84";
inline constexpr const char* PointsNotTransformed = "Точки трека не переводятся в WGS 84";

// A CSV without coordinate columns: the columns its header names.
inline std::string noCsvColumns(const std::string& columns)
{
    return columns.empty() ? NoCsvColumns : std::string(NoCsvColumns) + "; столбцы: " + columns;
}
// A KML (all of a KMZ's together) beyond what is read of one file.
inline std::string kmlTooLarge(std::uint64_t mebibytes)
{
    return "Файл KML больше предела " + std::to_string(mebibytes) + " МиБ";
}

// A name of GDAL's own file systems (/vsizip/, /vsicurl/...), not a file.
inline constexpr const char* GdalPath = "Имя /vsi… не файл на диске";
// A GeoJSON object beyond GDAL's limit on it (OGR_GEOJSON_MAX_OBJ_SIZE, in MB).
inline std::string geoJsonObjectTooLarge(const std::string& limitMb)
{
    return "Объект GeoJSON больше " + limitMb + " МБ (предел GDAL OGR_GEOJSON_MAX_OBJ_SIZE)";
}

// ---- alerts of a track that was read ----
// Point features or rows joined in file order: unordered places (stations,
// caches) make a zig-zag band.
inline constexpr const char* SeparatePoints = "Трек из отдельных точек";
// Coordinate elements, geometries and positions without both coordinates.
inline std::string emptyPointsSkipped(std::int64_t n)
{
    return std::string(texts::plural(n, "Пропущена ", "Пропущено ", "Пропущено ")) + std::to_string(n) +
           texts::plural(n, " пустая точка", " пустые точки", " пустых точек");
}
// CSV rows whose coordinates are text, NaN or infinite, and the first one's line.
inline std::string csvRowsUnread(std::int64_t n, std::int64_t firstLine)
{
    return std::string(texts::plural(n, "Пропущена ", "Пропущено ", "Пропущено ")) + std::to_string(n) +
           texts::plural(n, " строка", " строки", " строк") + " CSV с нечисловыми координатами, первая - строка " +
           std::to_string(firstLine);
}
// Features GDAL could not read, in its words.
inline std::string featuresUnread(std::int64_t n, const std::string& why)
{
    return std::string(texts::plural(n, "Не прочитан ", "Не прочитано ", "Не прочитано ")) + std::to_string(n) +
           texts::plural(n, " объект", " объекта", " объектов") + (why.empty() ? "" : " (GDAL: " + why + ")");
}

} // namespace format_texts
