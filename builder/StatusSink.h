#pragma once
// The one way a build reaches its front end. Each status call carries its
// kind: the window shows each kind on a line of its own (progress texts, the
// hole search's "Выполнено: N %", on the inner zones' line beside the bar);
// the command line prints each line after its kind's name and draws progress
// as a bar. The build job calls these only through its thread's synchronized
// call, so they always run on the front end's own thread.
#include <string>

enum class StatusKind {
    Input,    // input file name, or what went wrong with it
    Output,   // output file name, or what went wrong with it
    Alert,    // notes and errors (red)
    Outer,    // outer zone status (green)
    Inner,    // inner zones status (green)
    Progress, // how far the build has come, in words
};

// The kind's name as the command line prints it before a line.
constexpr const char* statusKindName(StatusKind kind)
{
    switch (kind) {
    case StatusKind::Input:
        return "input";
    case StatusKind::Output:
        return "output";
    case StatusKind::Alert:
        return "alert";
    case StatusKind::Outer:
        return "outer";
    case StatusKind::Inner:
        return "inner";
    case StatusKind::Progress:
        break;
    }
    return "progress";
}

class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void showStatus(StatusKind kind, const std::string& text) = 0;
    virtual void showProgress(int position) = 0; // the bar, 0..100
};

// For a build, or steps of one, whose lines nobody reads.
class QuietStatus : public StatusSink {
public:
    void showStatus(StatusKind, const std::string&) override {}
    void showProgress(int) override {}
};
