#pragma once
// The C locale for the calling thread alone while the object lives, so that
// numbers are read and written with a decimal point whatever locale the
// process has. Each platform sets a thread's locale its own way.
namespace platform {

class NumberLocale {
public:
    NumberLocale();
    ~NumberLocale();
    NumberLocale(const NumberLocale&) = delete;
    NumberLocale& operator=(const NumberLocale&) = delete;

private:
    void* numbers_ = nullptr;  // POSIX: the thread's own C locale
    void* previous_ = nullptr; // POSIX: the locale it replaced
    [[maybe_unused]] int previousSetting_ = 0; // Windows: the thread-locale setting it replaced
};

} // namespace platform
