#pragma once

// What the benchmarks that draw or measure whole processes share: running under Xvfb
// when there is no display, children whose CPU time and output are taken, and the
// process's resident memory.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Without a display, runs this program again under xvfb-run (software GL) and returns only
// when that failed; with one, returns at once.
inline void runUnderXvfbWithoutDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY") || std::getenv("MP_BENCH_UNDER_XVFB"))
        return;
    setenv("MP_BENCH_UNDER_XVFB", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>("-s"), const_cast<char*>("-screen 0 1920x1200x24"),
                               argv[0]};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
}

struct ChildRun {
    bool ok = false;
    double cpuSeconds = 0; // user and system time of the whole child
    std::string out;       // what it wrote to its standard output
};

// Runs argv (no shell between) and waits for it.
inline ChildRun runChild(const std::vector<std::string>& argv) {
    ChildRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    char chunk[4096];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof(chunk))) != 0;) {
        if (n > 0)
            run.out.append(chunk, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A "Vm...:" figure of this process in MiB (VmRSS now, VmHWM its peak); 0 when unknown.
inline double residentMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atof(line.c_str() + n + 1) / 1024.0; // kB
    return 0;
}

} // namespace bench
