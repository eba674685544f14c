// Prints how long the main window's time-zone stage spends reading the system's zone list and
// deriving every zone record from the time-zone database: the first load in a process (what a
// start pays) and the median, min and max of the loads after it.
//   bench_timezones [runs]      (default 15)
#include "qvtimezone.h"
#include "timezones.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qvpvr;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const SystemTimeZones system;
    const int year = QDate::currentDate().year();

    QElapsedTimer timer;
    timer.start();
    const std::optional<QList<QByteArray>> ids = system.zoneIds();
    const double listMs = timer.nsecsElapsed() / 1e6;
    if (!ids) {
        std::fprintf(stderr, "no zone list found\n");
        return 1;
    }
    timer.restart();
    const qsizetype first = loadTimeZones(*ids, year).size();
    const double firstMs = timer.nsecsElapsed() / 1e6;

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        if (loadTimeZones(*ids, year).size() != first)
            return 1;
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("zone list: %lld ids in %.1f ms\n", static_cast<long long>(ids->size()), listMs);
    std::printf("zone records: first load %.1f ms; then over %d runs min %.1f ms, median %.1f ms, max %.1f ms\n",
                firstMs, runs, ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}
