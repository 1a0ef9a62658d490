#pragma once
// What the GIS formats say when a track cannot be read from a file: the
// alert line under the input's "Не открыт входной файл". The module adds
// GDAL's own message in brackets where GDAL gives one.
namespace format_texts {

inline constexpr const char* NoModule = "Нет модуля GDAL: ";
inline constexpr const char* NotRecognised = "Формат файла не распознан";
inline constexpr const char* NotReadable = "Файл не читается";
inline constexpr const char* NoTrackLine = "В файле нет линии трека";
inline constexpr const char* NoGpxTrack = "В файле GPX нет трека, маршрута или точек";
inline constexpr const char* NoCsvColumns = "В файле CSV нет столбцов широты и долготы";
inline constexpr const char* NoTransform = "Система координат не переводится в WGS 84";
inline constexpr const char* PointsNotTransformed = "Точки трека не переводятся в WGS 84";

} // namespace format_texts
