// Time from process start to the main window's first paint, with "appfile" set so that no
// warning box is involved, and 100 recordings in the store and 100 files in the library folder.
// Runs the probe several times and reports min, median and max, beside a Qt Widgets hello world's
// start to its first paint (startup_hello), and the ratio of the two medians.
//   startup_bench [runs]      (default 15; the probes are looked for beside this program)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

static long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Starts probe runs + 1 times (the first warms the caches and is not counted) and returns the
// milliseconds from each start to the first paint it printed; empty when a run never painted.
static std::vector<double> timeRuns(const std::string &probe, int runs, const std::string &home)
{
    std::vector<double> ms;
    for (int i = 0; i <= runs; ++i) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) // the service the window starts must not hold the pipe
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char *args[] = {const_cast<char *>(probe.c_str()), nullptr};
        pid_t pid = 0;
        const long long start = monotonicNs();
        if (posix_spawn(&pid, probe.c_str(), &actions, nullptr, args, environ) != 0) {
            std::perror("posix_spawn");
            return {};
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        char buf[64];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (text.empty()) {
            std::fprintf(stderr, "%s never painted (status %d)\n", probe.c_str(), status);
            return {};
        }
        if (i > 0)
            ms.push_back((std::atoll(text.c_str()) - start) / 1e6);
        // The window starts the task service for its store; end it before the next run.
        for (int tries = 0; tries < 50 && probe.find("startup_probe") != std::string::npos; ++tries) {
            std::ifstream lock(home + "/tasks/.qvtaskd.lock");
            long long servicePid = 0;
            if (lock >> servicePid && servicePid > 0) {
                kill(pid_t(servicePid), SIGTERM);
                break;
            }
            usleep(20000);
        }
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const auto self = std::filesystem::canonical("/proc/self/exe");
    const auto beside = [&](const char *name) { return (self.parent_path() / name).string(); };

    char home[] = "/tmp/qvpvr-startup-XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::ofstream(std::string(home) + "/qvsched.ini")
        << "[Options]\nappfile=/usr/bin/true\nlibpath=" << home << "/Videos\n";
    setenv("QVPVR_HOME", home, 1);
    const std::string seed = beside("startup_seed") + " " + home + " 100";
    if (std::system(seed.c_str()) != 0) {
        std::fprintf(stderr, "startup_seed failed\n");
        return 1;
    }

    const std::vector<double> program = timeRuns(beside("startup_probe"), runs, home);
    const std::vector<double> hello = timeRuns(beside("startup_hello"), runs, home);
    std::filesystem::remove_all(home);
    if (program.empty() || hello.empty())
        return 1;
    const double p = program[program.size() / 2], h = hello[hello.size() / 2];
    std::printf("start to first paint over %d runs, 100 recordings and 100 library files:\n", runs);
    std::printf("  the program:       min %.1f ms, median %.1f ms, max %.1f ms (goal: under 150 ms)\n",
                program.front(), p, program.back());
    std::printf("  Qt hello world:    min %.1f ms, median %.1f ms, max %.1f ms\n", hello.front(), h, hello.back());
    std::printf("  the program / hello world: %.1fx (goal: within 1.3x)\n", p / h);
    return 0;
}
