/*
 * Free functions that keep no state between calls: two checks on the file names and held track, a
 * factory that fills in a job, and the intake of a handed-over track, which a later job can then
 * share.
 */
#include "app/WindowJob.h"

#include "builder/Potok.h"
#include "builder/Texts.h"
#include "formats/OgrFormats.h"
#include "platform/HandOverBlock.h"
#include "platform/Paths.h"
#include "results/AfterBuild.h"

#include <utility>

bool noTrackToBuild(const std::string& openName, bool trackHeld)
{
    // Only the file-name part is tested, so a non-empty path that yields no name still counts as
    // nothing opened.
    return !trackHeld && platform::extractFileName(openName).empty();
}

bool outputIsTrack(const std::string& input, const std::string& output, bool trackHeld)
{
    if (trackHeld)
        return false;
    AfterBuildRequest files;
    files.input = input;
    files.output = output;
    // The clash's details are dropped here; only its presence matters.
    return fileClash(files).has_value();
}

Potok* makeWindowJob(platform::MainThread& windowThread, StatusSink& sink, const BuildParameters& parameters,
                     const std::string& input, const std::string& output, const ReceivedTrack& track,
                     std::function<void(Potok&)> onEnd)
{
    auto* job = new Potok(windowThread, sink);
    job->setFreeOnTerminate(true);
    applyParameters(*job, parameters);
    job->inputName = input;
    job->foreignTracks = ogrTrackReader();
    job->outputName = output;
    job->receivedTrack = track;
    job->setOnTerminate(
        [onEnd = std::move(onEnd)](platform::Thread& thread) { onEnd(static_cast<Potok&>(thread)); });
    return job;
}

std::string takeHandOver(WindowModel& model, ReceivedTrack& held, std::uint32_t dwData, const void* lpData,
                         std::uint32_t cbData, Changes& changes)
{
    // The new block is made before the held one is let go, so that a refused
    // message leaves everything as it was.
    platform::HandOverRefusal refusal{};
    std::shared_ptr<ReceivedBlock> block = copyReceivedBlock(lpData, cbData, refusal);
    if (!block)
        return texts::handOverRefusal(refusal, cbData);
    // Read before the move below, which leaves block null.
    const std::int32_t count = block->count();
    held = std::move(block);
    // Merged with |=, so changes the caller has already gathered survive.
    changes |= model.trackReceived(count, dwData);
    return {};
}
