// Finds and loads the preview module; no Qt here.
#include "preview/PreviewModule.h"

#include "platform/Module.h"

std::string previewModuleBesideExecutable()
{
    return platform::besideExecutable(KORDAVA_PREVIEW_MODULE);
}

bool writePreviewWithModule(const std::string& modulePath, const PreviewScene& scene, const std::string& path,
                            std::string& error)
{
    const auto write = reinterpret_cast<decltype(&kordava_preview_write)>(
        platform::moduleEntry(modulePath, PreviewModuleEntry, "preview", error));
    return write && write(&scene, path.c_str(), &error) == 0;
}
