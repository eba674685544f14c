// Fills a data folder for the start-up benchmark: COUNT recordings in its task store and COUNT
// video files in its library folder ("Videos").
//   startup_seed HOME COUNT
#include "benchservices.h"
#include "makeservices.h"
#include "recordingstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace qvpvr;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_seed HOME COUNT\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    Services services = makeServices(ServiceParts{home, home, std::make_shared<bench::NoPrompts>(),
                                                  std::make_shared<bench::BenchClock>(),
                                                  std::make_shared<bench::NoStart>(), nullptr});
    bench::fillRecordingStore(*services.makeTaskScheduler(), count);
    const QDir videos(QDir(home).filePath(QStringLiteral("Videos")));
    QDir().mkpath(videos.path());
    for (int i = 0; i < count; ++i) {
        QFile file(videos.filePath(QStringLiteral("Show %1_1204_2026_%2_0030QV.mpg").arg(i).arg(1800 + i % 6 * 10)));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1024, 'v')) != 1024)
            return 1;
    }
    return 0;
}
