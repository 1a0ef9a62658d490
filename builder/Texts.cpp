/*
 * Builds the build's status texts that carry values, joining fixed Russian words with names and
 * numbers. No function keeps state, so they can be called in any order. Whole numbers are mostly
 * joined as strings, while fractions, hex and the longest line go through snprintf into a fixed
 * local buffer, which cuts whatever does not fit. walkStep and isWalkStep belong together, since
 * one recognises the other's lines by how they begin.
 */
#include "builder/Texts.h"

#include <cmath>
#include <cstdio>

namespace texts {

std::string outputNotCreated(const std::string& fileName, const std::string& cause)
{
    if (fileName.empty())
        return OutputNotCreated;
    return OutputNotCreatedBefore + fileName + (cause.empty() ? std::string() : ": " + cause);
}

std::string pointCountDiffers(std::int64_t pointLines, std::string_view headerCount)
{
    return "Точек " + std::to_string(pointLines) + ", в заголовке " + std::string(headerCount);
}

std::string offEarth(bool record, std::int64_t where, bool latitude, double value)
{
    // Six decimals as the track gives them; a value too long for a status
    // line (1e300) in exponent form.
    char shown[64];
    // NaN fails the comparison and so takes the %g form too.
    std::snprintf(shown, sizeof shown, std::fabs(value) < 1e9 ? "%f" : "%g", value);
    return std::string(record ? OffEarthAtRecord : OffEarthAtLine) + std::to_string(where) + ": " +
           (latitude ? "широта " : "долгота ") + shown;
}

namespace {

// "533 км", "850 м": whole kilometres from a kilometre up.
std::string distance(double metres)
{
    char text[64];
    // Both forms round to whole units: 532600 gives "533 км", 1499 gives "1 км".
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%.0f км", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%.0f м", metres);
    return text;
}

} // namespace

std::string gapBetweenParts(double metres, std::int64_t part)
{
    return "Разрыв " + distance(metres) + " между частями " + std::to_string(part) + " и " + std::to_string(part + 1);
}

std::string gapBetweenPoints(double metres, std::int64_t point)
{
    return "Разрыв " + distance(metres) + " между точками " + std::to_string(point) + " и " +
           std::to_string(point + 1);
}

std::string moreGaps(std::int64_t count)
{
    return std::string("И ещё ") + std::to_string(count) + plural(count, " разрыв", " разрыва", " разрывов");
}

std::string partMissing(std::int64_t part, std::int64_t parts)
{
    return "Части " + std::to_string(part) + " нет: в треке " + std::to_string(parts) +
           plural(parts, " часть", " части", " частей");
}

std::string trackSize(std::int64_t points, std::int64_t parts)
{
    // The noun follows "из" and so stands in the genitive, which has one form for all plurals;
    // partMissing needs three.
    return "точек " + std::to_string(points) + " из " + std::to_string(parts) +
           plural(parts, " части", " частей", " частей");
}

std::string useResolution(int resolution)
{
    return "Поставьте разрешение " + std::to_string(resolution);
}

std::string walkStep(std::uint32_t mask, std::int32_t x, std::int32_t y)
{
    char line[64];
    std::snprintf(line, sizeof line, "x1=%x, x=%d, y=%d", static_cast<unsigned>(mask), static_cast<int>(x),
                  static_cast<int>(y));
    return line;
}

bool isWalkStep(const std::string& text)
{
    // Must match the start of walkStep's format; change both together.
    return text.starts_with("x1=");
}

std::string columnsDone(int percent)
{
    return "Выполнено: " + std::to_string(percent) + " %";
}

std::string handOverInputLine(std::int32_t receivedCount, std::int32_t deviceNumber)
{
    char text[160];
    // In UTF-8 the Cyrillic letters take two bytes each: with two 11-character numbers the line
    // needs 139 bytes with its terminator, so check the buffer when rewording.
    std::snprintf(text, sizeof text, "Данные получены из программы Кордава. Принято %d точек. Прибор № %d.",
                  static_cast<int>(receivedCount), static_cast<int>(deviceNumber));
    return text;
}

std::string handOverRefusal(platform::HandOverRefusal reason, std::uint32_t cbData)
{
    if (reason == platform::HandOverRefusal::TooLarge)
        return NotTaken + std::to_string(cbData) + " байт, больше предела " + std::to_string(platform::MaxHandOverBlock) +
               " байт";
    // Any reason but TooLarge ends here. The brackets make a std::string first, as two plain
    // literals cannot be added.
    return NotTakenNoMemory + (" на " + std::to_string(cbData)) + " байт";
}

} // namespace texts
