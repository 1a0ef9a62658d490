// What publishing a file means on every platform: a write failure in words,
// and a whole buffer published in one call.
#include "platform/WholeFile.h"

#include "platform/FileKind.h"

#include <cerrno>
#include <string>

namespace platform {

WholeFile::WholeFile(std::string target) : target_(std::move(target)) {}

WholeFile::~WholeFile()
{
    discard();
}

void WholeFile::noteFailure(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
}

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

std::string failureCause(int error)
{
    switch (error) {
    case ENOSPC:
        return "нет места на диске";
#ifdef EDQUOT
    case EDQUOT:
        return "превышена квота";
#endif
    case EFBIG:
        return "файл слишком велик";
    case EIO:
        return "сбой диска";
    case EROFS:
        return "диск только для чтения";
    case EACCES:
    case EPERM:
        return "нет доступа";
    case ENOENT:
    case ENOTDIR:
        return "нет такой папки";
    case EISDIR:
        return "это папка";
    case ENAMETOOLONG:
        return "слишком длинное имя";
#ifdef ELOOP
    case ELOOP:
        return "ссылки по кругу";
#endif
    case NotAFile:
        return "не обычный файл";
    default:
        return {};
    }
}

std::string writeFailureText(int error)
{
    const std::string cause = failureCause(error);
    return cause.empty() ? std::string("Ошибка записи файла") : "Запись: " + cause;
}

std::string writeFailureWords(const WriteFailure& failure)
{
    switch (failure.cause) {
    case WriteFailure::Cause::System:
        return "cannot write " + failure.file + ": " + writeFailureText(failure.error);
    case WriteFailure::Cause::Library:
        return failure.file.empty() ? failure.words : "cannot write " + failure.file + ": " + failure.words;
    case WriteFailure::Cause::Encoding:
        break;
    }
    return "cannot encode the picture";
}

namespace temporary_detail {

namespace {
// "." + a mark of 13 characters + a process id of up to ten digits.
constexpr std::size_t Overhead = 1 + 13 + 10;
} // namespace

std::string prefixFor(const std::string& name, std::size_t nameLimit, const char* mark)
{
    return "." + name.substr(0, nameLimit - Overhead) + mark;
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
