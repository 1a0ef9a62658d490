#include "builder/Texts.h"

#include <cmath>
#include <cstdio>

namespace texts {

std::string pointCountDiffers(std::int64_t pointLines, std::int64_t headerCount)
{
    return "Точек " + std::to_string(pointLines) + ", в заголовке " + std::to_string(headerCount);
}

std::string offEarth(bool record, std::int64_t where, bool latitude, double value)
{
    // Six decimals as the track gives them; a value too long for a status
    // line (1e300) in exponent form.
    char shown[64];
    std::snprintf(shown, sizeof shown, std::fabs(value) < 1e9 ? "%f" : "%g", value);
    return std::string(record ? OffEarthAtRecord : OffEarthAtLine) + std::to_string(where) + ": " +
           (latitude ? "широта " : "долгота ") + shown;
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
    return text.starts_with("x1=");
}

std::string columnsDone(int percent)
{
    return "Выполнено: " + std::to_string(percent) + " %";
}

std::string handOverInputLine(std::int32_t receivedCount, std::int32_t deviceNumber)
{
    char text[160];
    std::snprintf(text, sizeof text, "Данные получены из программы Кордава. Принято %d точек. Прибор № %d.",
                  static_cast<int>(receivedCount), static_cast<int>(deviceNumber));
    return text;
}

std::string handOverRefusal(platform::HandOverRefusal reason, std::uint32_t cbData)
{
    if (reason == platform::HandOverRefusal::TooLarge)
        return NotTaken + std::to_string(cbData) + " байт, больше предела " + std::to_string(platform::MaxHandOverBlock) +
               " байт";
    return NotTakenNoMemory + (" на " + std::to_string(cbData)) + " байт";
}

} // namespace texts
