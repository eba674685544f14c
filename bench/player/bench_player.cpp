// Prints the time from Enter on a library row to the first video frame on the screen of the
// built-in player (libmpv, software picture), for a local MPEG-2 recording at PAL size made with
// ffmpeg. The player comes from the plugin as in the program: loaded in the background after the
// window is on the screen, the players made ready before the first Enter. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise; reports, never fails.
#include "makeservices.h"
#include "playerplugin.h"
#include "qvpvrsched.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <cstdio>

using namespace qvpvr;

namespace {

// Eleven rounds: the first is the cold play, and the other ten give the median, minimum and
// maximum. The count is also passed to bench_player_mpvalone as its number of loads.
constexpr int kRounds = 11;

// Answers every prompt without a dialog: a message is echoed to stderr and gets the default answer
// for its style, and a text input or folder choice gets an empty string.
class NoPrompts : public Prompter
{
public:
    int message(const QString &text, int style, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return defaultAnswer(style);
    }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

class NoStart : public ProcessStarter
{
public:
    // Reports each detached start as done without starting anything.
    bool startDetached(const QString &, const QStringList &, const QString &) override { return true; }
};

class NoService : public TaskServiceStarter
{
public:
    // Leaves the task service alone; it is swapped in after makeServices so that nothing is
    // started.
    void ensureRunning(const QString &) override {}
};

// Makes a 60 s clip at 720x576 and 25 frames a second, MPEG-2 with mp2 sound in a VOB container.
// Merged channels let readAll show ffmpeg's errors, and a run longer than 300 s or a nonzero exit
// fails it.
bool makeClip(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v",
                                            "error",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=duration=60:size=720x576:rate=25",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=duration=60",
                                            "-c:v",
                                            "mpeg2video",
                                            "-b:v",
                                            "4M",
                                            "-c:a",
                                            "mp2",
                                            "-f",
                                            "vob",
                                            path});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // The sorted element at index size/2: for the ten later plays that is index 5, the upper of
    // the two middle values. An empty list gives 0.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; only an unset one becomes offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    const QString library = QDir(home.path()).filePath(QStringLiteral("Videos"));
    QDir().mkpath(library);
    const QString clip = QDir(library).filePath(QStringLiteral("News_0704_2004_2130_0060QV.mpg"));
    if (!makeClip(clip))
        return 1;
    // The settings file in the temporary home names mpv as the player application and the Videos
    // folder as the library, so the library holds only the clip. A failed open or write ends the
    // run.
    QFile ini(QDir(home.path()).filePath(QStringLiteral("qvsched.ini")));
    if (!ini.open(QIODevice::WriteOnly)
        || ini.write("[Options]\nappfile=mpv\nlibpath=" + QFile::encodeName(library) + "\n") < 0)
        return 1;
    ini.close();

    Services services =
        makeServices(ServiceParts{home.path(), home.path(), std::make_shared<NoPrompts>(),
                                  std::make_shared<SystemClock>(), std::make_shared<NoStart>(), nullptr});
    services.taskService = std::make_shared<NoService>();
    QElapsedTimer clock;
    QList<double> frames;
    QEventLoop waiting;
    PlayerPluginLoader plugin(PlayerPluginLoader::installedPath(QCoreApplication::applicationDirPath()));
    // Every player the plugin makes reports its first frame: the time since clock was started
    // (just before each Enter) is stored in milliseconds and the event loop is left. The loop is
    // the connection's context object.
    services.makePlayer = [&](PlayerRole role, QWidget *parent) {
        auto player = plugin.makePlayer(role, parent);
        if (player)
            QObject::connect(player.get(), &Player::FirstFrame, &waiting, [&] {
                frames.append(clock.nsecsElapsed() / 1e6);
                waiting.quit();
            });
        return player;
    };
    services.playerProblem = [&] { return plugin.problem(); };

    qvpvrsched window(services);
    if (!window.load())
        return 1;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // As the program does after its first paint.
    QElapsedTimer loading;
    loading.start();
    bool loaded = false;
    // The callback prepares the players only when loading worked, but quits the loop either way so
    // that exec returns. preparing covers the time from the start of loading to the callback.
    plugin.start([&](bool ok) {
        loaded = ok;
        if (ok)
            window.preparePlayers();
        waiting.quit();
    });
    waiting.exec();
    const double preparing = loading.nsecsElapsed() / 1e6;
    if (!loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(plugin.problem()));
        return 1;
    }
    QTest::qWait(500); // the viewer finds the row
    auto *menu = window.findChild<QListWidget *>(QStringLiteral("ListView2"));
    // Clicks the fifth row of the mode menu to switch to the library view.
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {},
                      menu->visualItemRect(menu->item(4)).center()); // Library mode
    auto *list = window.findChild<QTreeView *>(QStringLiteral("ListLibrary"));
    auto *back = window.findChild<QLabel *>(QStringLiteral("Image10"));
    // Exactly one row must show, the clip made above; a missing tree view also stops the run.
    if (!list || list->model()->rowCount() != 1) {
        std::fprintf(stderr, "the library lists no clip\n");
        return 1;
    }

    QTimer limit;
    limit.setSingleShot(true);
    // A timeout leaves the loop with 1, while a first frame quits it with 0, so the value that
    // exec returns tells the two apart.
    QObject::connect(&limit, &QTimer::timeout, &waiting, [&] { waiting.exit(1); });
    // Each round presses Return on the focused list and waits up to 20 s for a frame. It then
    // clicks the back label and waits 100 ms so that the list is shown again for the next round.
    for (int round = 0; round < kRounds; ++round) {
        list->setFocus();
        clock.start();
        QTest::keyClick(list, Qt::Key_Return);
        limit.start(20000);
        if (waiting.exec() != 0) {
            std::fprintf(stderr, "no picture within 20 s\n");
            return 1;
        }
        limit.stop();
        QTest::mouseClick(back, Qt::LeftButton);
        QTest::qWait(100);
    }

    // The cold play is taken out, so the median, minimum and maximum below cover only the later
    // plays.
    const double first = frames.takeFirst();
    std::printf("Enter on a library row to the first video frame (720x576 MPEG-2, %s):\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("  first play:                %7.1f ms   (plugin loaded and players made after the\n"
                "                                         first paint, in %.1f ms)\n", first, preparing);
    std::printf("  later plays, median:      %7.1f ms   (min %.1f, max %.1f, %lld plays)\n", median(frames),
                *std::min_element(frames.begin(), frames.end()), *std::max_element(frames.begin(), frames.end()),
                static_cast<long long>(frames.size()));
    std::printf("  goal:                       300.0 ms\n");

    // libmpv alone on the same file, in a process of its own so that its first load is a first too.
    QProcess alone;
    // Starts the companion binary from this program's folder with the clip and the same round
    // count, and gives it up to 300 s.
    alone.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_player_mpvalone")),
                {clip, QString::number(kRounds)});
    if (!alone.waitForFinished(300000) || alone.exitCode() != 0) {
        std::fprintf(stderr, "bench_player_mpvalone failed: %s\n", alone.readAllStandardError().constData());
        // A failed comparison still exits with 0, since the figures printed above stand.
        return 0; // the figures above stand
    }
    double aloneFirst = 0, aloneLater = 0;
    // Only lines of exactly two space-separated words starting with "first" or "later" are read;
    // every other line is ignored.
    for (const QByteArray &line : alone.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words.at(0) == "first")
            aloneFirst = words.at(1).toDouble();
        else if (words.size() == 2 && words.at(0) == "later")
            aloneLater = words.at(1).toDouble();
    }
    // The ratios are printed only when both figures were found. For example, a first play of 450
    // ms against a first load of 150 ms prints 3.0x.
    if (aloneFirst > 0 && aloneLater > 0) {
        std::printf("libmpv alone, load to the first picture in memory (same options, software picture):\n");
        std::printf("  first load: %7.1f ms   the program: %.1fx\n", aloneFirst, first / aloneFirst);
        std::printf("  later, median: %7.1f ms   the program: %.1fx\n", aloneLater, median(frames) / aloneLater);
        std::printf("  goal: within 1.5x\n");
    }
    return 0;
}
