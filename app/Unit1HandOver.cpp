// The main window's side of the track hand-over: listening for the host
// program, keeping a track it sends, and saying why one is refused.
#include "app/Unit1.h"

#include "app/AlertTexts.h"
#include "app/WindowJob.h"
#include "app/WindowTexts.h"
#include "builder/Texts.h"

void TTrevantForm::startHandOver()
{
    // The host finds us by the class name: a socket "TTrevantForm" in the
    // user's runtime folder (see platform/HandOver.h). A second window finds
    // it taken and runs without hand-over.
    handOver_ = std::make_unique<platform::HandOverServer>(
        mainThread_, [this](const platform::CopyData& message) { return ReceiveTrack(message); },
        [this](platform::HandOverRefusal reason, std::uint32_t, std::uint32_t cbData) { RefuseTrack(reason, cbData); });
    std::string why;
    switch (handOver_->start()) {
    case platform::HandOverServer::StartResult::Listening:
        return;
    case platform::HandOverServer::StartResult::AlreadyRunning:
        why = window_texts::SecondWindow;
        break;
    case platform::HandOverServer::StartResult::Failed:
        why = HandOverProblemText(handOver_->problem());
        break;
    }
    model_.handOverUnavailable(why);
    showAlert(why);
}

std::uint32_t TTrevantForm::ReceiveTrack(const platform::CopyData& message)
{
    // A refused message leaves the held track, receivedCount, deviceNumber,
    // the flags and Label1 as they were. A running build keeps its own share
    // of the block it started with; replacing ours does not disturb it.
    Changes changes;
    const std::string refused =
        takeHandOver(model_, receivedTrack, message.dwData, message.lpData, message.cbData, changes);
    showChanges(changes);
    if (!refused.empty())
        showAlert(refused);
    return 0;
}

void TTrevantForm::RefuseTrack(platform::HandOverRefusal reason, std::uint32_t cbData)
{
    showAlert(texts::handOverRefusal(reason, cbData));
}
