#include "qvpvrsched.h"

#include "qvini.h"
#include "remotekeys.h"
#include "wiring.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

bool qvpvrsched::FormPainted = false;

qvpvrsched::qvpvrsched(const qvpvr::Services &services, std::unique_ptr<qvpvr::NotificationIcon> trayIcon,
                       QWidget *parent)
    : QWidget(parent), m_services(services),
      m_trayIcon(trayIcon ? trayIcon.release() : new qvpvr::SystemNotificationIcon),
      m_guard(services.prompter, logWriter())
{
    setObjectName(QStringLiteral("qvpvrsched"));
    setWindowTitle(qvpvr::programTitle());
    m_trayIcon->setParent(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &qvpvrsched::Timer1_Timer);
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    PictureMedia = new QWidget(this);
    PictureMedia->setObjectName(QStringLiteral("PictureMedia"));
    PictureMedia->setAutoFillBackground(true);
    PictureMedia->hide(); // the picture of the built-in player, shown while a video plays

    // Starts the TV application with a switch typed into Text1; kept out of sight.
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->hide();
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, m_guard(this, &qvpvrsched::Command1_Click));

    buildSideMenu();
    buildRecordingsList();
    buildLibraryList();
    buildClockArea();
    buildLayout();
    buildPlayerView();
    // The remote's road: the title band's pictures (options, minimise, close), the side menu, the
    // lists, the panel. Left from the side menu comes to the options picture first.
    setTabOrder(Image3, Image7);
    setTabOrder(Image7, Image6);
    setTabOrder(Image6, ListView2);
    setTabOrder(ListView2, ListTasks);
    setTabOrder(ListTasks, ListLibrary);
    setTabOrder(ListLibrary, titlename);
    qvpvr::remotekeys::attach(this);
    ListView2->setFocus(); // the remote starts in the side menu
    installEventFilter(this); // a press on the background, or on what leaves it to the background, drags
}

qvpvrsched::~qvpvrsched() = default;

bool qvpvrsched::load()
{
    if (!m_log.create(m_services.dataFile(QStringLiteral("qvpvrserr.log"))))
        return false;
    writeLog(QStringLiteral("DU ZUR Ozureruza error log"));
    writeLog(QStringLiteral("created: ") + qvpvr::generalDateTime(m_services.clock->now()));

    Timer1->setInterval(1000);
    Timer1->start();
    Timer1_Timer();

    GetOptions();

    QPalette black = PictureMedia->palette();
    black.setColor(QPalette::Window, Qt::black);
    PictureMedia->setPalette(black);

    InitTimeZone();
    writeLog(QStringLiteral("inittimezone: load completed"));
    TrayIcon();
    writeLog(QStringLiteral("trayicon: load completed"));
    GetPaths();
    writeLog(QStringLiteral("getpaths: load completed"));
    FreeDiskSpace();
    writeLog(QStringLiteral("freediskspace: load completed"));
    ListRefresh();
    writeLog(QStringLiteral("listrefresh: load completed"));
    InitListViewMenus();
    writeLog(QStringLiteral("initlistviewmenus: load completed"));
    writeLog(QStringLiteral("DI Dedudariz Log file closed"));
    return true;
}

void qvpvrsched::StartTaskService()
{
    // Scheduled recordings only start while a task service watches the store.
    try {
        m_services.taskService->ensureRunning(m_services.taskStoreFolder());
    } catch (const qvpvr::PlatformError &e) {
        writeLog(QStringLiteral("task service: ") + e.message());
        m_services.prompter->message(e.message(), qvpvr::MsgStyle::Exclamation);
    }
}

void qvpvrsched::writeLog(const QString &line)
{
    m_log.write(line);
}

qvpvr::LogWriter qvpvrsched::logWriter()
{
    return [this](const QString &line) { writeLog(line); };
}

qvpvr::RemoteOpener qvpvrsched::remoteScheduler()
{
    return remoteOpener(m_services, logWriter());
}

QString qvpvrsched::IniRW(const QString &verb, const QString &section, const QString &key,
                          const QString &value) const
{
    return qvpvr::IniRW(m_services.settingsFile(), verb, section, key, value);
}

QString qvpvrsched::AppPath() const
{
    return qvpvr::AppPath(m_services.programFolder);
}

qvpvr::SettingsReader qvpvrsched::settingsReader() const
{
    return [this](const QString &section, const QString &key) {
        return IniRW(QStringLiteral("read"), section, key, QString());
    };
}

void qvpvrsched::GetOptions()
{
    m_options = qvpvr::GetOptions(qvpvr::OptionsOf::MainWindow, settingsReader());
}

void qvpvrsched::GetPaths()
{
    qvpvr::PathsEnvironment env;
    env.readSetting = settingsReader();
    env.registry = m_services.registry.get();
    env.appPath = AppPath();
    env.libraryFallback = qvpvr::defaultLibraryFolder();
    env.log = logWriter();
    env.prompter = m_services.prompter.get();
    qvpvr::GetPaths(qvpvr::PathsOf::MainWindow, m_paths, env);
    TxtLibPath->setText(m_paths.libraryFolder);
}

void qvpvrsched::Command1_Click()
{
    const QString program = m_paths.TvAppPath + m_paths.AppFile;
    const QStringList arguments = qvpvr::splitWindowsCommandLine(QStringLiteral("-") + Text1->text());
    if (!m_services.processes->startDetached(program, arguments))
        writeLog(QStringLiteral("could not start ") + program);
}

