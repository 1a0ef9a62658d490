#include "platform/NumberLocale.h"

#include <clocale>
#include <locale.h>

namespace platform {

// The C runtime's locale is the process's until a thread asks for its own;
// then setlocale changes that thread's alone.
NumberLocale::NumberLocale() : previousSetting_(::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE))
{
    std::setlocale(LC_ALL, "C");
}

NumberLocale::~NumberLocale()
{
    if (previousSetting_ > 0)
        ::_configthreadlocale(previousSetting_);
}

} // namespace platform
