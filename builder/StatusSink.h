#pragma once
// The one way a build reaches its front end. Each call sets one line (or the
// progress bar) of the window; the command line prints it. The build job
// calls these only through its thread's synchronized call, so they always
// run on the front end's own thread.
#include <string>

class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void showInputLine(const std::string& text) = 0;   // input file name, or what went wrong with it
    virtual void showOutputLine(const std::string& text) = 0;  // output file name, or what went wrong with it
    virtual void showAlert(const std::string& text) = 0;       // notes and errors (red)
    virtual void showOuterStatus(const std::string& text) = 0; // outer zone status (green)
    virtual void showInnerStatus(const std::string& text) = 0; // inner zones status (green)
    virtual void showProgress(int position) = 0;               // 0..100
};

// For a build, or steps of one, whose lines nobody reads.
class QuietStatus : public StatusSink {
public:
    void showInputLine(const std::string&) override {}
    void showOutputLine(const std::string&) override {}
    void showAlert(const std::string&) override {}
    void showOuterStatus(const std::string&) override {}
    void showInnerStatus(const std::string&) override {}
    void showProgress(int) override {}
};
