// Prints, for 1,000 and 10,000 recording tasks, the median time of the main window's ListRefresh
// (reading the store, making the rows, the model and the view laying them out) beside the task
// component's own walk of the same store (refresh and every task read). Runs offscreen.
#include "makeservices.h"
#include "benchservices.h"
#include "qvpvrsched.h"
#include "recordingstore.h"
#include "recordingtask.h"
#include "taskscheduler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

using namespace qvpvr;
using bench::BenchClock;
using bench::NoPrompts;
using bench::NoStart;

namespace {

constexpr int kRounds = 7;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("   tasks   ListRefresh med ms   walk med ms   ratio\n");
    for (int count : {1000, 10000}) {
        QTemporaryDir home;
        Services services =
            makeServices(ServiceParts{home.path(), home.path(), std::make_shared<NoPrompts>(),
                                      std::make_shared<BenchClock>(), std::make_shared<NoStart>(), nullptr});
        {
            auto s = services.makeTaskScheduler();
            bench::fillRecordingStore(*s, count);
        }
        qvpvrsched window(services);
        window.load();
        window.show();
        QList<double> refresh;
        QList<double> walk;
        qint64 checksum = 0;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer t;
            t.start();
            window.ListRefresh();
            window.findChild<QTreeView *>(QStringLiteral("ListTasks"))->doItemsLayout();
            QCoreApplication::processEvents();
            refresh.append(t.nsecsElapsed() / 1e6);

            auto s = services.makeTaskScheduler();
            t.restart();
            s->refresh();
            for (int i = 1; i <= s->count(); ++i) {
                const Task task = s->item(i);
                checksum += task.name().size() + task.parameters().size();
                if (const std::optional<QDateTime> next = task.nextRunTime())
                    checksum += next->time().minute();
            }
            walk.append(t.nsecsElapsed() / 1e6);
        }
        const double r = bench::median(refresh);
        const double w = bench::median(walk);
        std::printf("  %6d   %18.1f   %11.1f   %5.2f\n", count, r, w, r / w);
    }
    return 0;
}
