/*
 * Passes exceptions that escape the given steps to a callback as text, and attaches the toolkit's
 * Russian catalogue to the application.
 */
#include "app/Startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

int RunGuarded(const std::function<void()>& steps, const std::function<void(const QString&)>& showException)
{
    try {
        steps();
    } catch (const std::exception& e) {
        // Runs outside the try block, so showException must not throw: its own exception would
        // leave RunGuarded.
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QString());
    }
    return 0;
}

bool InstallToolkitTranslations(QCoreApplication& app)
{
    // Owned by the application: it must outlive every dialog.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleting the translator also removes it from app's children.
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}
