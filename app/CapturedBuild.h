#pragma once
// What a finished build of the window leaves for the result view: its
// parameters as the command line would take them, the zones and the drawn
// track the build made (copied: the job frees its own points when it ends),
// the counts, and how the build ended. No toolkit: the view that writes a
// picture sets its own drawing into its copy of options().writePreview.
#include "builder/Build.h"
#include "builder/Potok.h"
#include "results/AfterBuild.h"

#include <memory>
#include <string>
#include <vector>

class CapturedBuild {
public:
    // Taken from a job that has ended, before it is freed; `parameters` are
    // those it was started with. A handed-over track is named by its device;
    // `problems` are the lines of the build that told of something wrong,
    // in the order the window showed them.
    static std::unique_ptr<CapturedBuild> capture(const Potok& job, const BuildParameters& parameters,
                                                bool handedOver, std::int32_t deviceNumber,
                                                std::vector<std::string> problems);

    CapturedBuild(const CapturedBuild&) = delete;
    CapturedBuild& operator=(const CapturedBuild&) = delete;

    const AfterBuildRequest& options() const { return options_; }
    // Its track and zones are this object's own copy of the build's.
    const FinishedBuild& finished() const { return finished_; }
    Potok::Outcome outcome() const { return outcome_; }
    // Cancel stopped it (a cancel in the hole search ends as a cut zone).
    bool cancelled() const { return cancelled_; }
    const std::vector<std::string>& problems() const { return problems_; }
    // The track as built, in the command line summary's words ("точек 14263
    // из 6 частей"); empty when no point was read. The part built alone (from
    // 1; 0 for every part) and how many parts the file has.
    const std::string& trackSize() const { return trackSize_; }
    int part() const { return part_; }
    int fileParts() const { return fileParts_; }
    // The zones as the file holds them; none when nothing was written.
    bool hasZones() const { return hasZones_; }
    const WrittenZones& zones() const { return finished_.zones; }

private:
    CapturedBuild() = default;

    AfterBuildRequest options_;
    BuiltZones built_;
    FinishedBuild finished_; // its track views built_'s points
    Potok::Outcome outcome_ = Potok::Outcome::Running;
    bool cancelled_ = false;
    std::vector<std::string> problems_;
    std::string trackSize_;
    int part_ = 0;
    int fileParts_ = 0;
    bool hasZones_ = false;
};
