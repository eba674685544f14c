// qvpvrsched as main() starts it, stopping at the main window's first paint: it prints the
// CLOCK_MONOTONIC time of that paint (nanoseconds) for the driver to read.
#include "wiring.h"

#include <QCoreApplication>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    qvpvr::StartupHooks hooks;
    hooks.onFirstPaint = [](QWidget *) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };
    return qvpvr::runProgram(argc, argv, hooks);
}
