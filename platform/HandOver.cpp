/*
 * Formats the hand-over's status lines, one for a received track and one for a refused block.
 */
#include "platform/HandOver.h"

#include <cstdio>

namespace platform {

std::string handOverInputLine(std::int32_t receivedCount, std::int32_t deviceNumber)
{
    // Counted in bytes: a Cyrillic letter takes two in UTF-8.
    char text[160];
    std::snprintf(text, sizeof text, "Данные получены из программы Кордава. Принято %d точек. Прибор № %d.",
                  static_cast<int>(receivedCount), static_cast<int>(deviceNumber));
    return text;
}

std::string handOverRefusalText(HandOverRefusal reason, std::uint32_t cbData)
{
    char text[160];
    // Every reason but TooLarge reads as lack of memory, so a new one needs its own branch.
    if (reason == HandOverRefusal::TooLarge)
        std::snprintf(text, sizeof text, "Трек не принят: %u байт, больше предела %u байт", static_cast<unsigned>(cbData),
                      static_cast<unsigned>(MaxHandOverBlock));
    else
        std::snprintf(text, sizeof text, "Трек не принят: не хватает памяти на %u байт", static_cast<unsigned>(cbData));
    return text;
}

} // namespace platform
