#include "app/Startup.h"

#include <exception>

int RunGuarded(const std::function<void()>& steps, const std::function<void(const QString&)>& showException)
{
    try {
        steps();
    } catch (const std::exception& e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QString());
    }
    return 0;
}
