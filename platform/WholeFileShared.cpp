// What publishing a file means on every platform: a write failure in words,
// and a whole buffer published in one call.
#include "platform/WholeFile.h"

#include "platform/FileKind.h"

#include <cerrno>
#include <string>

namespace platform {

// Publishing is closing the temporary whole, then putting it in the
// target's place; a temporary that could not be closed whole never goes there.
bool WholeFile::publish()
{
    if (!close()) {
        discard();
        return false;
    }
    return commit();
}

std::string writeFailureText(int error)
{
    const char* reason = nullptr;
    switch (error) {
    case ENOSPC:
        reason = "нет места на диске";
        break;
#ifdef EDQUOT
    case EDQUOT:
        reason = "превышена квота";
        break;
#endif
    case EFBIG:
        reason = "файл слишком велик";
        break;
    case EIO:
        reason = "сбой диска";
        break;
    case EROFS:
        reason = "диск только для чтения";
        break;
    case EACCES:
    case EPERM:
        reason = "нет доступа";
        break;
    case ENOENT:
    case ENOTDIR:
        reason = "нет такой папки";
        break;
    case NotAFile:
        reason = "не обычный файл";
        break;
    default:
        return "Ошибка записи файла";
    }
    return std::string("Запись: ") + reason;
}

namespace temporary_detail {

namespace {
constexpr const char* TemporaryMark = ".kordava-tmp-";
// "." + the mark + a process id of up to ten digits.
constexpr std::size_t TemporaryOverhead = 1 + 13 + 10;
} // namespace

std::string prefixFor(const std::string& name, std::size_t nameLimit)
{
    return "." + name.substr(0, nameLimit - TemporaryOverhead) + TemporaryMark;
}

bool isProcessNumber(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace temporary_detail

bool writeWholeFile(const std::string& path, std::string_view bytes, int& error)
{
    WholeFile file(path);
    bool written = file.open();
    if (written && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        file.noteFailure(errno);
    written = written && file.publish();
    error = file.error();
    return written;
}

} // namespace platform
