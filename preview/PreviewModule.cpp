// The entry point of the preview module (see PreviewModule.h).
#include "preview/PreviewModule.h"

#include "platform/ModuleEntry.h"
#include "preview/Preview.h"

extern "C" int kordava_preview_write(const PreviewScene* scene, const char* path, std::string* error)
{
    return platform::moduleEntry(error, [&] { return writePreview(*scene, path, *error) ? 0 : 1; });
}
