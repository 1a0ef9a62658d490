#pragma once
// A private folder under the system's temporary folder, removed with
// everything in it when the object goes. The tests' and the benchmarks'
// scratch space; it needs nothing of the project, so anything may link it.
#include <string>

namespace testing_support {

class TempDir {
public:
    // The folder is "<temporary folder>/<prefix>-XXXXXX"; throws when it
    // cannot be made.
    explicit TempDir(const std::string& prefix = "kordava-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

} // namespace testing_support
