#pragma once
// What every view of the main window does around a build and a handed-over
// track, without a toolkit: whether there is a track to build, whether the
// output would write over it, the job made from the window's parameters, and
// a hand-over message taken or refused. The Qt window and the native Windows
// window call these, so that neither holds a rule of its own here.
#include "app/WindowModel.h"
#include "builder/BuildParameters.h"
#include "builder/StatusSink.h"
#include "builder/Types.h"
#include "platform/Thread.h"

#include <cstdint>
#include <functional>
#include <string>

class Potok;

// Nothing opened and nothing handed over: the build button has no track to
// build and asks for no output.
bool noTrackToBuild(const std::string& openName, bool trackHeld);

// A build of `input` would write `output` over the track itself (or over a
// file of its shapefile set); a handed-over track reads no file.
bool outputIsTrack(const std::string& input, const std::string& output, bool trackHeld);

// A job as the window starts it: the parameters the controls show, the two
// files, the held track (which it reads instead of the input file when
// present) and the GIS formats where this build reads them. It frees itself
// when its run ends, after onEnd has run on the window's thread. Not started.
Potok* makeWindowJob(platform::MainThread& windowThread, StatusSink& sink, const BuildParameters& parameters,
                     const std::string& input, const std::string& output, const ReceivedTrack& track,
                     std::function<void(Potok&)> onEnd);

// Takes a hand-over message (device number dwData, cbData bytes at lpData)
// into `held`, keeping its whole records, and tells the model. Returns the
// refusal's line (Label9's) for a block that is too large or cannot be held,
// and leaves `held`, the model and Label1 as they were then; empty when
// taken. A running build keeps its own share of the block it started with.
std::string takeHandOver(WindowModel& model, ReceivedTrack& held, std::uint32_t dwData, const void* lpData,
                         std::uint32_t cbData, Changes& changes);
