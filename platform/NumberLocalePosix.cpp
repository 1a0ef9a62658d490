/*
 * Gives the calling thread a C locale of its own until the object dies.
 */
#include "platform/NumberLocale.h"

#include <locale.h>

namespace platform {

NumberLocale::NumberLocale()
{
    const locale_t numbers = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (numbers) {
        numbers_ = numbers;
        previous_ = uselocale(numbers);
    }
}

NumberLocale::~NumberLocale()
{
    if (numbers_) {
        // Switched back first: a locale some thread still uses must not be freed.
        uselocale(static_cast<locale_t>(previous_));
        freelocale(static_cast<locale_t>(numbers_));
    }
}

} // namespace platform
