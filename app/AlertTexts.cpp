// The short forms of Label9's texts and the words for a hand-over that cannot
// start: texts alone, for any view of the window.
#include "app/AlertTexts.h"

#include "app/WindowTexts.h"
#include "builder/Texts.h"
#include "platform/HandOverBlock.h"

#include <string_view>
#include <utility>

std::string ShortAlertText(const std::string& text)
{
    // Label9's short forms of the status texts that are longer than its room.
    using namespace window_texts;
    // Tests the beginning only, so texts that carry a number or a path after fixed words still
    // match.
    const auto startsWith = [&](const char* prefix) { return text.starts_with(prefix); };
    // The number of a line or record: up to the colon after it.
    const auto number = [&](const char* prefix) {
        // The prefix must already have matched, since substr throws when the text is shorter than
        // it. A rest of "12: abc" gives "12"; with no colon find returns npos and the whole rest
        // is kept.
        const std::string rest = text.substr(std::string_view(prefix).size());
        return rest.substr(0, rest.find(':'));
    };
    // These texts must match whole; the later cases go by their beginning. The comparison is by
    // content, not by pointer.
    static const std::pair<const char*, const char*> fixed[] = {
        {texts::RasterTooLarge, RasterTooLargeShort},
        {NoTrack, NoTrackShort},
        {SecondWindow, SecondWindowShort},
        {NoSocket, NoSocketShort},
        {FolderOfAnotherUser, FolderOfAnotherUserShort},
        {FolderNotPrivate, FolderNotPrivateShort},
        {FolderNotAFolder, FolderNotAFolderShort},
        {LockIsLink, LockIsLinkShort},
        {LockOfAnotherUser, LockOfAnotherUserShort},
    };
    for (const auto& [full, shortForm] : fixed)
        if (text == full)
            return shortForm;
    // Tested before NotTaken, so a text that begins with both gets the memory form.
    if (startsWith(texts::NotTakenNoMemory))
        return NoMemoryShort;
    // The shift divides by 1048576 and drops the remainder: 67108864 would show as 64.
    if (startsWith(texts::NotTaken))
        return TooLargeShortBefore + std::to_string(platform::MaxHandOverBlock >> 20) + TooLargeShortAfter;
    if (startsWith(texts::OffEarthAtLine))
        return OffEarthAtLineShort + number(texts::OffEarthAtLine);
    if (startsWith(texts::OffEarthAtRecord))
        return OffEarthAtRecordShort + number(texts::OffEarthAtRecord);
    // What follows the advice words is carried over to the short form; without them the bare form
    // is used, with nothing appended.
    if (startsWith(OuterCut)) {
        const std::size_t advice = text.find(OuterCutAdvice);
        return advice == std::string::npos ? OuterCutShortBare
                                           : OuterCutShort + text.substr(advice + std::string_view(OuterCutAdvice).size());
    }
    // Keeps the middle between the two fixed ends: for 50 bytes with ends of 20 and 10, the 20
    // bytes from position 20.
    if (startsWith(InnerCutBefore) && text.ends_with(InnerCutAfter))
        return InnerCutShort + text.substr(std::string_view(InnerCutBefore).size(),
                                           text.size() - std::string_view(InnerCutBefore).size() -
                                               std::string_view(InnerCutAfter).size());
    return text;
}

std::string HandOverProblemText(platform::HandOverProblem problem)
{
    switch (problem) {
    case platform::HandOverProblem::FolderOfAnotherUser:
        return window_texts::FolderOfAnotherUser;
    case platform::HandOverProblem::FolderNotPrivate:
        return window_texts::FolderNotPrivate;
    case platform::HandOverProblem::FolderNotAFolder:
        return window_texts::FolderNotAFolder;
    case platform::HandOverProblem::LockIsLink:
        return window_texts::LockIsLink;
    case platform::HandOverProblem::LockOfAnotherUser:
        return window_texts::LockOfAnotherUser;
    // Listed by name instead of a default, so that a compiler can warn when a new problem has no
    // case; these end in the general text below.
    case platform::HandOverProblem::None:
    case platform::HandOverProblem::Other:
        break;
    }
    return window_texts::NoSocket;
}
