// qvtaskd-run: the first program of a run's process, started by the task service. It holds the run
// until the service has written the run down, then becomes the task's application:
//   qvtaskd-run log|nolog PROGRAM ARGV0 [ARG...]
// with the read end of the go-ahead pipe as descriptor 3 and the write end of the report pipe as
// descriptor 4 (nothing else of the service is open here). One byte on 3: PROGRAM is executed with
// the arguments and this environment; if that fails, its errno goes to 4. End of file on 3 (the
// service died first): with "log", a line saying so goes to standard output, the run's log, and
// nothing is started.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kGo = 3;
constexpr int kReport = 4;

void writeAll(int fd, const char *text, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        size -= size_t(n);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    ::fcntl(kReport, F_SETFD, FD_CLOEXEC); // closes itself when the application starts
    char byte = 0;
    ssize_t n;
    do {
        n = ::read(kGo, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1) {
        if (std::strcmp(argv[1], "log") == 0) {
            char line[160];
            const int length = std::snprintf(line, sizeof line,
                                             "qvtaskd: the task service ended before run %ld was let go; nothing was started\n",
                                             long(::getpid()));
            writeAll(1, line, size_t(length));
            ::fsync(1);
        }
        return 0;
    }
    ::close(kGo);
    ::execve(argv[2], argv + 3, environ);
    const int error = errno;
    writeAll(kReport, reinterpret_cast<const char *>(&error), sizeof error);
    return 127;
}
