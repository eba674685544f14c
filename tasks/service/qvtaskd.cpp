// qvtaskd: the per-user task service. Starts the scheduled recordings of one task store on time.
//   qvtaskd [--store FOLDER] [--now yyyy-MM-ddTHH:mm:ss] [--ssh-port PORT | --no-publish]
//           [--kill-delay SECONDS] [--wakealarm FILE]
// --now lets the service's clock run from another time, for trying out schedules. The service
// lists its PC on the network (DNS-SD) for the remote scheduler of other PCs, with the port their
// SSH connections reach this PC on. --wakealarm names the real-time clock's wake alarm the service
// keeps at the next recording (the kernel's file of rtc0 unless $QVPVR_WAKEALARM names another).
#include "clock.h"
#include "datafolder.h"
#include "dnssdpublisher.h"
#include "error.h"
#include "storelock.h"
#include "taskservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

class OffsetClock : public qvpvr::Clock
{
public:
    explicit OffsetClock(qint64 offsetMs) : m_offsetMs(offsetMs) {}
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs); }

private:
    qint64 m_offsetMs;
};

void say(const QString &line)
{
    const QByteArray bytes = "qvtaskd: " + line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    // A service outlives whoever started it: it must not keep their pipes or files open.
    ::close_range(3, ~0U, 0);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvtaskd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Starts the scheduled recordings of a task store on time."));
    parser.addHelpOption();
    const QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("The task store folder."),
                                         QStringLiteral("folder"));
    const QCommandLineOption nowOption(QStringLiteral("now"), QStringLiteral("Let the service's clock run from this local time."),
                                       QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const QCommandLineOption sshPortOption(QStringLiteral("ssh-port"),
                                           QStringLiteral("The port other PCs reach this PC's SSH server on (22)."),
                                           QStringLiteral("port"), QStringLiteral("22"));
    const QCommandLineOption noPublishOption(QStringLiteral("no-publish"),
                                             QStringLiteral("Do not list this PC on the network."));
    parser.addOption(storeOption);
    parser.addOption(nowOption);
    parser.addOption(sshPortOption);
    const QCommandLineOption killDelayOption(QStringLiteral("kill-delay"),
                                             QStringLiteral("Seconds a run has to end after SIGTERM before SIGKILL (10)."),
                                             QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption wakeAlarmOption(
        QStringLiteral("wakealarm"),
        QStringLiteral("The real-time clock's wake alarm, set for the next recording (%1).").arg(QLatin1String(qvpvr::WakeAlarm::DefaultFile)),
        QStringLiteral("file"));
    parser.addOption(noPublishOption);
    parser.addOption(killDelayOption);
    parser.addOption(wakeAlarmOption);
    parser.process(app);

    const QString store = QDir::cleanPath(QDir(parser.isSet(storeOption) ? parser.value(storeOption)
                                                                         : qvpvr::taskStoreFolder(qvpvr::dataFolderPath()))
                                              .absolutePath());
    qint64 offset = 0;
    if (parser.isSet(nowOption)) {
        const QDateTime from = QDateTime::fromString(parser.value(nowOption), Qt::ISODate);
        if (!from.isValid()) {
            say(QStringLiteral("--now takes a local date and time such as 2026-12-04T18:29:58"));
            return 2;
        }
        offset = from.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    }
    bool portOk = false;
    const uint sshPort = parser.value(sshPortOption).toUInt(&portOk);
    if (!portOk || sshPort == 0 || sshPort > 65535) {
        say(QStringLiteral("--ssh-port takes a port number from 1 to 65535"));
        return 2;
    }

    bool delayOk = false;
    const double killDelay = parser.value(killDelayOption).toDouble(&delayOk);
    if (!delayOk || killDelay < 0 || killDelay > 3600) {
        say(QStringLiteral("--kill-delay takes a number of seconds from 0 to 3600"));
        return 2;
    }

    qvpvr::StoreLock lock;
    QString why;
    switch (lock.acquire(store, &why)) {
    case qvpvr::StoreLock::Taken:
        break;
    case qvpvr::StoreLock::HeldElsewhere:
        say(QStringLiteral("another task service already runs for %1").arg(store));
        return 3;
    case qvpvr::StoreLock::Unavailable:
        // Perhaps a disk that is not mounted yet: the systemd unit tries again a little later.
        say(QStringLiteral("the task store %1 cannot be opened: %2").arg(store, why));
        return 4;
    }

    // SIGTERM and SIGINT end the service through the event loop, so that its runs are ended too.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    QSocketNotifier signals(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signals, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

    const QString home = QFileInfo(store).absolutePath();
    const QString runLogs = QDir(home).filePath(QStringLiteral("runs"));
    qvpvr::TaskService service(store, runLogs, home, std::make_shared<OffsetClock>(offset), &lock);
    service.setKillDelay(int(killDelay * 1000));
    QString wakeAlarm = parser.value(wakeAlarmOption);
    if (wakeAlarm.isEmpty())
        wakeAlarm = qEnvironmentVariable("QVPVR_WAKEALARM", QLatin1String(qvpvr::WakeAlarm::DefaultFile));
    service.setWakeAlarm(wakeAlarm);
    QObject::connect(&service, &qvpvr::TaskService::message, &say);
    int failure = 0;
    QObject::connect(&service, &qvpvr::TaskService::failed, &app, [&failure](int code, const QString &reason) {
        say(reason);
        failure = code;
        QCoreApplication::exit(code);
    });
    try {
        service.start();
    } catch (const qvpvr::PlatformError &e) {
        say(e.message());
        return 1;
    }
    say(QStringLiteral("watching %1").arg(store));
    // Avahi answers later or never; the service does its work meanwhile either way.
    std::unique_ptr<qvpvr::DnsSdPublisher> publisher;
    if (!failure && !parser.isSet(noPublishOption)) {
        publisher = std::make_unique<qvpvr::DnsSdPublisher>(quint16(sshPort), qvpvr::DnsSdPublisher::kernelVersion());
        QObject::connect(publisher.get(), &qvpvr::DnsSdPublisher::message, &say);
        publisher->start();
    }
    const int code = failure ? failure : app.exec();
    service.stop();
    say(QStringLiteral("stopped"));
    return code;
}
