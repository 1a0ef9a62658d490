// Finds and loads the preview module; no Qt here.
#include "preview/PreviewModule.h"

#include "platform/Module.h"

bool previewBuilt()
{
#ifdef KORDAVA_PREVIEW_MODULE
    return true;
#else
    return false;
#endif
}

std::string previewModuleBesideExecutable()
{
#ifdef KORDAVA_PREVIEW_MODULE
    return platform::besideExecutable(KORDAVA_PREVIEW_MODULE);
#else
    return {};
#endif
}

bool writePreviewWithModule(const std::string& modulePath, const PreviewScene& scene, const std::string& path,
                            std::string& error)
{
    // decltype takes only the function's type, so this code needs no link to the module; the
    // exported function must keep exactly this signature.
    const auto write = reinterpret_cast<decltype(&kordava_preview_write)>(
        platform::moduleEntry(modulePath, PreviewModuleEntry, "preview", error));
    // A null entry ends here as false; the module's 0 means written and becomes true.
    return write && write(&scene, path.c_str(), &error) == 0;
}
