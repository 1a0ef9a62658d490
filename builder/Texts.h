#pragma once
// Every text a build shows its user, in the window's words; the command line
// prints the same texts after its kind. Tests name these instead of copying
// them, so that a text changes in this one place.
#include "platform/HandOverBlock.h"
#include "values/Plural.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// ---- the input and output lines ----
inline constexpr const char* InputNotOpened = "Не открыт входной файл";
// The output file could not be made: its name (without the folder) and why,
// "Не создан файл out.plt: нет доступа"; the cause may be empty. Without a
// name there is nothing to name: the window's old words, OutputNotCreated.
std::string outputNotCreated(const std::string& fileName, const std::string& cause);
inline constexpr const char* OutputNotCreated = "Не создан файл POLYGON.plt";
inline constexpr const char* OutputNotCreatedBefore = "Не создан файл ";
inline constexpr const char* EarlierFileKept = "Файл не записан, прежний сохранён";
// A write failed and there was no earlier file: nothing is left under the name.
inline constexpr const char* FileNotWritten = "Файл не записан";
inline constexpr const char* NoPoints = "Ошибка записи массива";

// ---- alerts ----
inline constexpr const char* RasterTooLarge = "Растр слишком велик, увеличьте разрешение";
// A point line count that differs from the count line's number, given as
// the file writes it (plt::countText).
std::string pointCountDiffers(std::int64_t pointLines, std::string_view headerCount);
// A point off the Earth: its line of the file, or record of a handed-over
// block (from 1), and the first coordinate out of range as the track gave it;
// the text begins with OffEarthAtLine or OffEarthAtRecord.
std::string offEarth(bool record, std::int64_t where, bool latitude, double value);
inline constexpr const char* OffEarthAtLine = "Неверные координаты в строке ";
inline constexpr const char* OffEarthAtRecord = "Неверные координаты в записи ";
// A step of the track far longer than the band (BuildParameters.h): between
// the last point of part `part` and the first of the next, or between point
// `point` (from 1) and the next of one part; `metres` on the ground.
std::string gapBetweenParts(double metres, std::int64_t part);
std::string gapBetweenPoints(double metres, std::int64_t point);
// The gaps beyond those said one by one.
std::string moreGaps(std::int64_t count);
// A part asked for that the track does not have.
std::string partMissing(std::int64_t part, std::int64_t parts);
// The track's size for the summary: "точек 14263 из 6 частей".
std::string trackSize(std::int64_t points, std::int64_t parts);
// Advice for a track that is large for the resolution it is built at.
std::string useResolution(int resolution);
// A verbose walk's line for each step: the cell's neighbour mask and place.
std::string walkStep(std::uint32_t mask, std::int32_t x, std::int32_t y);
// True for a line walkStep made: a trace, not a note about the build.
bool isWalkStep(const std::string& text);
// Blanks a line before a walk.
inline constexpr const char* Blank = " ";

// ---- the zones' lines ----
inline constexpr const char* OuterRunning = "Идёт анализ внешней зоны";
inline constexpr const char* OuterSkipped = "Внешняя зона отменена";
inline constexpr const char* OuterDone = "Выполнено построение внешней зоны";
// An outline of more steps than the receiving program handles well.
inline constexpr const char* OuterOziErrors = "Возможны ошибки Ozi";
inline constexpr const char* TableError = "Ошибка таблицы переходов";
inline constexpr const char* InnerSkipped = "Отменено построение внутренних зон";
inline constexpr const char* InnerDone = "Выполнено построение внутренних зон";
inline constexpr const char* InnerCut = "Внутренний полигон не достроен";
inline constexpr const char* InnerOziErrors = "Внутренний полигон с ошибками Ozi";
// The hole search's progress, on the inner zones' line.
std::string columnsDone(int percent);

// ---- hand-over ----
// The input line after a handed-over track was taken.
std::string handOverInputLine(std::int32_t receivedCount, std::int32_t deviceNumber);
// Why a handed-over track was not taken; the text begins with NotTaken, and
// for a block that cannot be held with NotTakenNoMemory.
std::string handOverRefusal(platform::HandOverRefusal reason, std::uint32_t cbData);
inline constexpr const char* NotTaken = "Трек не принят: ";
inline constexpr const char* NotTakenNoMemory = "Трек не принят: не хватает памяти";

} // namespace texts
