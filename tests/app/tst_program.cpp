// The real qvpvrsched process: a headless start without a display or with one that cannot be
// reached, and a data folder it cannot use.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The task services (qvtaskd) running for a data folder, found by the store in their command line.
QList<pid_t> servicesFor(const QString &home)
{
    const QByteArray folder = QFile::encodeName(home) + '/';
    QList<pid_t> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!isPid || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("/qvtaskd") && args.contains(QByteArrayLiteral("--store"))
            && std::any_of(args.begin(), args.end(), [&](const QByteArray &a) { return a.startsWith(folder); }))
            pids.append(pid);
    }
    return pids;
}

// The process id a running service wrote into the lock it holds on the store; 0 while none holds it.
pid_t lockHolder(const QString &store)
{
    const QByteArray path = QFile::encodeName(QDir(store).filePath(QStringLiteral(".qvtaskd.lock")));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    char text[32] = {};
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return held && size > 0 ? pid_t(QByteArray(text).trimmed().toLongLong()) : 0;
}

// Ends the task services started for a data folder when a test ends, however it ends: the
// service outlives the window that started it by design.
struct ServiceReaper
{
    QString home;
    ~ServiceReaper()
    {
        for (int signal : {SIGTERM, SIGKILL}) {
            QList<pid_t> pids = servicesFor(home);
            for (pid_t pid : pids)
                ::kill(pid, signal);
            QDeadlineTimer deadline(30000);
            while (!pids.isEmpty() && !deadline.hasExpired()) {
                QTest::qWait(20);
                pids = servicesFor(home);
            }
            if (pids.isEmpty())
                return;
        }
    }
};

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
private:
    static QString program() { return qEnvironmentVariable("QVPVR_BIN_DIR") + QStringLiteral("/qvpvrsched"); }
    static QProcessEnvironment headlessEnvironment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QVPVR_HOME"), home);
        return env;
    }

private Q_SLOTS:
    void headlessStart_data();
    void headlessStart();
    void unusableDataFolder();
};

void TestProgram::headlessStart_data()
{
    QTest::addColumn<QString>("display"); // DISPLAY, empty for none

    QTest::newRow("no display") << QString();
    // A display number no X server on this machine uses.
    QTest::newRow("display that cannot be reached") << QStringLiteral(":187");
}

void TestProgram::headlessStart()
{
    QFETCH(QString, display);
    if (!display.isEmpty() && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1)))
        QSKIP("an X server is running at the display meant to be unreachable");

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile ini(home.filePath(QStringLiteral("qvsched.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Options]\nappfile=mpv\n");
    ini.close();
    const ServiceReaper reaper{home.path()};

    QProcessEnvironment env = headlessEnvironment(home.path());
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // The program's own quieting is under test, and category names must show in what it prints.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program(), {});
    QVERIFY(process.waitForStarted());
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += process.readAllStandardError()).contains("running headless"), 60000);
    const QString log = home.filePath(QStringLiteral("qvpvrserr.log"));
    auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logText().endsWith("DI Dedudariz Log file closed\r\n"), 60000);

    // Once it has painted, the window starts the task service for its store.
    const QString store = home.filePath(QStringLiteral("tasks"));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(store) > 0, 60000);
    const pid_t service = lockHolder(store);
    QCOMPARE(servicesFor(home.path()), QList<pid_t>{service});
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(60000));
    errors += process.readAllStandardError();

    // The service outlives the window by design, and stops when asked.
    QCOMPARE(::kill(service, SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(servicesFor(home.path()).isEmpty(), 60000);

    // Its one line, and none of the toolkit's talk about displays and platform plugins.
    QVERIFY2(errors.contains("qvpvrsched: no display, running headless until stopped (Ctrl-C); "
                             "messages go to standard error\n"),
             errors.constData());
    QVERIFY2(!errors.contains("qt.qpa") && !errors.contains("platform plugin"), errors.constData());
}

void TestProgram::unusableDataFolder()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString home = dir.filePath(QStringLiteral("file/qvpvr"));

    QProcess process;
    process.setProcessEnvironment(headlessEnvironment(home));
    process.start(program(), {});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QVERIFY2(process.readAllStandardError().contains(home.toUtf8()), "the message names the folder");
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
