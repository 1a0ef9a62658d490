#include "platform/WholeFileSet.h"

#include "platform/Paths.h"
#include "platform/SiblingFiles.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* JournalHeader = "kordava-set 1\n";

// One member on its way in: the file it replaces keeps a second name
// (`earlier`, empty when there was none) until the set is whole.
struct Step {
    std::string target;
    std::string temporary;
    std::string earlier;
    bool linked = false; // `earlier` is a hard link, made before the renames
};

bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Names may hold any byte but NUL, so NUL ends each field.
std::string journalText(const std::vector<Step>& steps)
{
    std::string text = JournalHeader;
    for (const Step& s : steps)
        for (const std::string* field : {&s.target, &s.temporary, &s.earlier})
            text += *field + '\0';
    return text;
}

bool readJournal(const std::string& path, std::vector<Step>& steps)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = JournalHeader;
    if (in.bad() || text.compare(0, header.size(), header) != 0)
        return false;
    std::vector<std::string> fields;
    for (std::size_t at = header.size(); at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() % 3 != 0)
        return false;
    for (std::size_t i = 0; i < fields.size(); i += 3)
        steps.push_back({fields[i], fields[i + 1], fields[i + 2], true});
    return true;
}

// Puts the earlier set back, whichever renames were made: each earlier
// member returns to its name, each member that had none goes, and no
// temporary stays. Each step may be taken again after a kill. True when
// every member is back.
bool undo(const std::vector<Step>& steps)
{
    bool whole = true;
    for (const Step& s : steps) {
        ::unlink(s.temporary.c_str());
        if (s.earlier.empty()) {
            if (::unlink(s.target.c_str()) != 0 && errno != ENOENT)
                whole = false;
        } else if (exists(s.earlier)) {
            // Over a member not yet replaced, the rename of its own second
            // name changes nothing and the second name stays: it goes then.
            if (::rename(s.earlier.c_str(), s.target.c_str()) != 0)
                whole = false;
            else
                ::unlink(s.earlier.c_str());
        }
        sibling::syncFolder(s.target);
    }
    return whole;
}

void removeSecondNames(const std::vector<Step>& steps)
{
    for (const Step& s : steps)
        if (!s.earlier.empty())
            ::unlink(s.earlier.c_str());
}

} // namespace

bool repairSet(const std::string& mainPath)
{
    bool repaired = true;
    for (const std::string& journal : sibling::stale(sibling::prefix(mainPath, sibling::JournalMark))) {
        std::vector<Step> steps;
        // A journal that cannot be read names nothing to undo; it stays
        // for someone to look at.
        if (!readJournal(journal, steps) || !undo(steps)) {
            repaired = false;
            continue;
        }
        ::unlink(journal.c_str());
        sibling::syncFolder(journal);
    }
    return repaired;
}

bool writeWholeSet(const std::vector<SetMember>& members, int& error, std::string& failed,
                   const BeforeRename& beforeRename)
{
    error = 0;
    failed.clear();
    if (members.empty())
        return true;
    // One file is a set by itself.
    if (members.size() == 1) {
        if (writeWholeFile(members.front().path, members.front().bytes, error))
            return true;
        failed = members.front().path;
        return false;
    }
    const std::string& mainPath = members.back().path;
    // A set left half done goes back to the earlier one before anything of
    // the new one is written; while it cannot, its earlier files' second
    // names are all that is left of them, and nothing more is done.
    if (!repairSet(mainPath)) {
        error = EIO;
        failed = mainPath;
        return false;
    }

    std::vector<std::unique_ptr<WholeFile>> files;
    const auto fail = [&](int cause, const std::string& path) {
        error = cause != 0 ? cause : EIO;
        failed = path;
        return false;
    };
    // 1. Every member written and synced under its temporary name.
    for (const SetMember& member : members) {
        auto file = std::make_unique<WholeFile>(member.path);
        if (!file->open())
            return fail(file->error(), member.path);
        if (file->inPlace() || file->direct()) {
            // Written in place a set could not be kept whole.
            file->discard();
            return fail(file->inPlace() ? EACCES : EINVAL, member.path);
        }
        if (!member.bytes.empty() &&
            std::fwrite(member.bytes.data(), 1, member.bytes.size(), file->stream()) != member.bytes.size())
            file->noteFailure(errno);
        if (!file->close())
            return fail(file->error(), member.path);
        files.push_back(std::move(file));
    }

    // 2. A second name for every member that is there; second names a
    // process left after its set was whole go first.
    std::vector<Step> steps;
    for (const auto& file : files) {
        const std::string prefix = sibling::prefix(file->target(), sibling::EarlierMark);
        for (const std::string& left : sibling::stale(prefix))
            ::unlink(left.c_str());
        Step step{file->target(), file->temporaryName(), {}, false};
        if (file->existed()) {
            step.earlier = prefix + std::to_string(::getpid());
            ::unlink(step.earlier.c_str());
            // Without hard links the earlier file moves aside just before
            // its replacement comes (step 4).
            step.linked = ::link(step.target.c_str(), step.earlier.c_str()) == 0;
        }
        steps.push_back(std::move(step));
    }

    // 3. The journal, whole, before the first rename.
    const std::string journal = sibling::prefix(mainPath, sibling::JournalMark) + std::to_string(::getpid());
    int journalError = 0;
    if (!writeWholeFile(journal, journalText(steps), journalError)) {
        removeSecondNames(steps);
        ::unlink(journal.c_str());
        return fail(journalError, mainPath);
    }

    // 4. The renames, the main member last.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Step& step = steps[i];
        int cause = beforeRename ? beforeRename(i) : 0;
        if (cause == 0 && !step.earlier.empty() && !step.linked &&
            ::rename(step.target.c_str(), step.earlier.c_str()) != 0)
            cause = errno;
        if (cause == 0 && !files[i]->commit())
            cause = files[i]->error();
        if (cause != 0) {
            files.clear(); // the temporaries not yet renamed go
            if (undo(steps))
                ::unlink(journal.c_str());
            return fail(cause, step.target);
        }
    }

    // 5. The new set is whole: the journal goes, then the second names.
    ::unlink(journal.c_str());
    sibling::syncFolder(journal);
    removeSecondNames(steps);
    return true;
}

} // namespace platform
