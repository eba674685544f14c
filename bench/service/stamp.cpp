// The recorder of the service benchmarks: appends the nanosecond (wall clock) it started at to
// $QVPVR_HOME/$STAMP ("service" when STAMP is not set), one line, and ends. A program of its own
// rather than a shell script, so that the figures are the service's and not the shell's.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const char *home = std::getenv("QVPVR_HOME");
    const char *stamp = std::getenv("STAMP");
    const std::string path = std::string(home ? home : ".") + "/" + (stamp ? stamp : "service");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    const bool written = ::write(fd, line, size_t(n)) == n;
    ::close(fd);
    return written ? 0 : 1;
}
