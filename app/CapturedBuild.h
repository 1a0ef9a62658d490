#pragma once
// What a finished build of the window leaves for the result view: its
// parameters as the command line would take them, a copy of the drawn track
// (the job frees its own points when it ends), the counts, the written zones
// read back from the file, and how the build ended.
#include "builder/Potok.h"
#include "results/AfterBuild.h"
#include "results/WrittenZones.h"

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
    // Its track views this object's own copy of the points.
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
    // The zones as written; none when nothing was written or the file cannot
    // be read back (zonesError says why).
    bool hasZones() const { return hasZones_; }
    const WrittenZones& zones() const { return zones_; }
    const std::string& zonesError() const { return zonesError_; }

private:
    CapturedBuild() = default;

    AfterBuildRequest options_;
    std::vector<TrackPoint> track_;
    FinishedBuild finished_;
    Potok::Outcome outcome_ = Potok::Outcome::Running;
    bool cancelled_ = false;
    std::vector<std::string> problems_;
    std::string trackSize_;
    int part_ = 0;
    int fileParts_ = 0;
    bool hasZones_ = false;
    WrittenZones zones_;
    std::string zonesError_;
};
