// Prints, for a library folder of 1,000 and 10,000 videos, the median time of the main window's
// ListLibRefresh (listing the folder, reading every size, making the rows, the model and the view
// laying them out) beside `ls -l` of the same folder (a program started, the folder listed, every
// file's details read and printed). The goal is within three times `ls -l`. Runs offscreen; it
// reports and never fails.
#include "makeservices.h"
#include "benchservices.h"
#include "qvpvrsched.h"
#include "recordingstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>

using namespace qvpvr;
using bench::BenchClock;
using bench::NoPrompts;
using bench::NoStart;

namespace {

constexpr int kRounds = 7;

// Three in four are the program's recordings, the rest other videos, with a few bytes each.
void fillLibrary(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = i % 4 == 3 ? QStringLiteral("holiday %1.avi").arg(i)
                                        : QStringLiteral("Show %1_%2%3_2026_%4%5_0060QV.mpg")
                                              .arg(i)
                                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                              .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                              .arg(i % 24, 2, 10, QLatin1Char('0'))
                                              .arg(i % 60, 2, 10, QLatin1Char('0'));
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(i % 100 + 1, 'v')) < 0)
            qFatal("cannot write %s", qPrintable(f.fileName()));
    }
}

double lsMilliseconds(const QString &folder)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    ls.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), folder});
    ls.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("   files   ListLibRefresh med ms   ls -l med ms   ratio\n");
    for (int count : {1000, 10000}) {
        QTemporaryDir home;
        const QString library = home.filePath(QStringLiteral("Videos"));
        QDir().mkpath(library);
        fillLibrary(library, count);
        QFile ini(home.filePath(QStringLiteral("qvsched.ini")));
        if (!ini.open(QIODevice::WriteOnly)
            || ini.write("[Options]\nappfile=mpv\nlibpath=" + QFile::encodeName(library) + "\n") < 0)
            qFatal("cannot write the settings");
        ini.close();
        Services services =
            makeServices(ServiceParts{home.path(), home.path(), std::make_shared<NoPrompts>(),
                                      std::make_shared<BenchClock>(), std::make_shared<NoStart>(), nullptr});
        qvpvrsched window(services);
        window.load();
        window.show();
        window.SwitchMode(); // to Library mode
        auto *list = window.findChild<QTreeView *>(QStringLiteral("ListLibrary"));
        QList<double> refresh;
        QList<double> ls;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer t;
            t.start();
            window.ListLibRefresh();
            list->doItemsLayout();
            QCoreApplication::processEvents();
            refresh.append(t.nsecsElapsed() / 1e6);
            ls.append(lsMilliseconds(library));
        }
        if (list->model()->rowCount() != count)
            std::printf("  (the list shows %d rows, not %d)\n", list->model()->rowCount(), count);
        const double r = bench::median(refresh);
        const double l = bench::median(ls);
        std::printf("  %6d   %21.1f   %12.1f   %5.2f\n", count, r, l, r / l);
    }
    return 0;
}
