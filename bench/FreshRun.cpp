// kordava-fresh-run: runs one program and reports how it ended, its wall
// time and its peak resident memory, as one line on standard output:
//   exit=CODE signal=SIG seconds=S peak_kib=K
//
// Why a program of its own: Linux keeps a process's peak resident set
// across exec, and a child started from a large process (the benchmark,
// after it has built a large raster) starts with that process's pages in
// its count. Started from this small program, the child's ru_maxrss is its
// own, give or take this program's few hundred KiB. The program's standard
// output is discarded; its standard error is this program's.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kordava-fresh-run PROGRAM [ARGS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("exit=%d signal=%d seconds=%.6f peak_kib=%ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                WIFSIGNALED(status) ? WTERMSIG(status) : 0, seconds, usage.ru_maxrss);
    return 0;
}
