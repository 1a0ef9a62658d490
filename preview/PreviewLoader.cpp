// Finds and loads the preview module; no Qt here.
#include "preview/PreviewModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

std::string previewModuleBesideExecutable()
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    // Without /proc the name alone leaves the search to the dynamic loader.
    if (failed)
        return KORDAVA_PREVIEW_MODULE;
    return (self.parent_path() / KORDAVA_PREVIEW_MODULE).string();
}

bool writePreviewWithModule(const std::string& modulePath, const PreviewScene& scene, const std::string& path,
                            std::string& error)
{
    // Never unloaded: the toolkit keeps process-wide state that does not
    // survive being unmapped, and loading the same path again is a lookup.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = std::string("the preview module cannot be loaded: ") + dlerror();
        return false;
    }
    const auto write = reinterpret_cast<decltype(&kordava_preview_write)>(dlsym(module, PreviewModuleEntry));
    if (!write) {
        error = "the preview module " + modulePath + " has no entry point " + PreviewModuleEntry;
        return false;
    }
    return write(&scene, path.c_str(), &error) == 0;
}
