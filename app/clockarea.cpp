// The clock area and what shares its start-up stages: the clock tick, the PC's time zone and the
// zone list Combo1, the icon in the notification area with its menu, and the free-space caption
// of the library's drive.
#include "qvpvrsched.h"

#include "backend.h"
#include "clashes.h"
#include "diagnosticlog.h"
#include "freespace.h"
#include "libraryrow.h"
#include "recordingsmodel.h"
#include "recordingtask.h"
#include "twips.h"
#include "volume.h"
#include "wakestatus.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>

using namespace qvpvr;

void qvpvrsched::buildClockArea()
{
    lblTimeZone = new QLabel(this);
    lblTimeZone->setObjectName(QStringLiteral("lblTimeZone"));

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setAccessibleName(QStringLiteral("Time zones"));
    Combo1->setToolTip(QStringLiteral("Time zones"));
    // The box is narrow; its list is as wide as the zone names. Sizing it from all the names
    // would measure every one before the window shows.
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo1->setMinimumContentsLength(8);
    Combo1->view()->setMinimumWidth(260);
    Combo1->setFocusPolicy(Qt::ClickFocus); // out of the remote's path through the window
    connect(Combo1, &QComboBox::currentIndexChanged, this, m_guard([this](int) { Combo1_Click(0); }));

    LblDrvSpace1 = new QLabel(this);
    LblDrvSpace1->setObjectName(QStringLiteral("LblDrvSpace1"));
    LblDrvSpace1->setToolTip(QStringLiteral("Free Space available in drive storing your recorded videos"));
    LblDrvSpace1->setWordWrap(true);
    LblDrvSpace1->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    for (QLabel **label : {&lblhoursleft, &lblweekneed, &lblwake}) {
        *label = new QLabel(this);
        (*label)->setWordWrap(true);
        (*label)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    lblhoursleft->setObjectName(QStringLiteral("lblhoursleft"));
    lblhoursleft->setToolTip(QStringLiteral("At the size a minute of the last recordings took"));
    lblweekneed->setObjectName(QStringLiteral("lblweekneed"));
    lblwake->setObjectName(QStringLiteral("lblwake"));

    // The tray menu: offered by the icon only once the window has been drawn.
    mnu = new QMenu(this);
    mnu->setObjectName(QStringLiteral("mnu"));
    const auto item = [this](const char *name, const QString &caption) {
        QAction *action = mnu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    item("ttl", programTitle());
    connect(item("sho", QStringLiteral("&Show")), &QAction::triggered, this, m_guard(this, &qvpvrsched::sho_Click));
    connect(item("hid", QStringLiteral("&Hide")), &QAction::triggered, this, m_guard(this, &qvpvrsched::hid_Click));
    item("can", QStringLiteral("&Cancel")); // closes the menu
    mnu->addSeparator()->setObjectName(QStringLiteral("bar"));
    connect(item("clo", QStringLiteral("&Exit VA DAV")), &QAction::triggered, this, m_guard(this, &qvpvrsched::clo_Click));

    connect(m_trayIcon, &NotificationIcon::activated, this, m_guard(this, &qvpvrsched::TrayWindowProc));
}

void qvpvrsched::Timer1_Timer()
{
    previewTick(); // the preview's position bar follows the preview
    lblTime->setText(m_services.clock->now().toString(QStringLiteral("hh:mm:ss AP")));
    // Read every second: a watch on /etc/localtime would miss a replaced link and TZ.
    CurrentZoneName = QString::fromLatin1(m_services.timeZones->currentZoneId()).trimmed();
    if (lblTimeZone->text() != CurrentZoneName) {
        lblTimeZone->setText(CurrentZoneName);
        lblTimeZone->setToolTip(CurrentZoneName); // a long name does not fit the label
    }
}

void qvpvrsched::InitTimeZone()
{
    const std::optional<QList<QByteArray>> ids = m_services.timeZones->zoneIds();
    if (ids) {
        writeLog(QStringLiteral("located timezone information"));
    } else {
        m_services.prompter->message(
            QStringLiteral("Unable to locate Time Zones information in Registry under the key: \r\n")
                + m_services.timeZones->location(),
            MsgStyle::Ok, programTitle());
        writeLog(QStringLiteral("unable to locate timezone information"));
    }
    const QDateTime now = m_services.clock->now();
    TimeZones = loadTimeZones(ids.value_or(QList<QByteArray>()), now.date().year());
    CurrentZoneName = QString::fromLatin1(m_services.timeZones->currentZoneId()).trimmed();

    if (TimeZones.isEmpty()) { // the walk of the list fails on an empty one
        m_services.prompter->message(QStringLiteral("There was an Error Initializing Timezone function"),
                                     MsgStyle::Exclamation, programTitle());
        writeLog(QStringLiteral("there was an error initializing timezone"));
        return;
    }
    {
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
        QStringList names;
        names.reserve(TimeZones.size());
        for (const TimeZoneRecord &zone : std::as_const(TimeZones))
            names.append(zone.Display);
        Combo1->addItems(names);
        Combo1->setCurrentIndex(int(currentZoneIndex(TimeZones, CurrentZoneName)));
    }
    Combo1_Click(0); // selecting the entry is the box's click
    ZoneBiasHours = qvpvr::zoneBiasHours(now, ZonePair[0]);
}

void qvpvrsched::Combo1_Click(int index)
{
    // Only the first box of the pair is on the window; the second zone stays UTC.
    const int selected = Combo1->currentIndex();
    if (selected < 0 || selected >= TimeZones.size())
        return;
    ZonePair[index] = TimeZones.at(selected);
    ZoneTime = qvpvr::zoneTime(m_services.clock->now(), ZonePair[0], ZonePair[1]);
}

void qvpvrsched::TrayIcon()
{
    writeLog(QStringLiteral("shell_notify: entered"));
    // A desktop without a notification area is no fault of the program: no box for it.
    if (!m_trayIcon->isAvailable()) {
        writeLog(QStringLiteral("there was an error initializing tray icon"));
        return;
    }
    try {
        m_trayIcon->add(windowIcon(), programTitle());
    } catch (const PlatformError &) {
        m_services.prompter->message(QStringLiteral("There was an Error Initializing Tray Icon function"),
                                     MsgStyle::Exclamation);
        writeLog(QStringLiteral("there was an error initializing tray icon"));
        return;
    }
    writeLog(QStringLiteral("shell_notify: completed"));
}

void qvpvrsched::offerTrayMenu()
{
    // Given at the first paint, the menu is also what a StatusNotifierItem host shows by itself.
    if (m_trayIcon->isAdded())
        m_trayIcon->setMenu(mnu);
}

void qvpvrsched::TrayWindowProc(QSystemTrayIcon::ActivationReason reason)
{
    // The right button only, and only once the window has been drawn. An XEmbed tray has shown
    // the icon's own menu already.
    if (reason != QSystemTrayIcon::Context || !FormPainted || mnu->isVisible())
        return;
    mnu->popup(QCursor::pos());
}

void qvpvrsched::RemoveTrayIcon()
{
    m_trayIcon->setMenu(nullptr);
    m_trayIcon->remove();
}

void qvpvrsched::sho_Click()
{
    show();
    raise();
    activateWindow();
}

void qvpvrsched::hid_Click()
{
    hide();
}

void qvpvrsched::clo_Click()
{
    close();
}

void qvpvrsched::closeEvent(QCloseEvent *event)
{
    RemoveTrayIcon();
    event->accept();
    Q_EMIT unloaded();
}

void qvpvrsched::FreeDiskSpace()
{
    // Where the folder is on no volume (a drive letter, a relative path) no figure is better than
    // a wrong one.
    // The folder the library shows now, which a move or the change-folder button may have changed.
    const QString folder = m_paths.libraryFolder.isEmpty() ? m_paths.LibPath : m_paths.libraryFolder;
    const std::optional<Volume> volume = volumeOf(folder);
    LblDrvSpace1->setText(volume ? freeSpaceCaption(folder, volume->mountPoint, volume->bytesAvailable) : QString());
    m_freeBytes = volume ? std::optional<qint64>(volume->bytesAvailable) : std::nullopt;

    if (!(m_recordingRate > 0))
        learnRecordingRate(library::listVideoFiles(folder)); // else the library's last listing told it
    showRecordingRoom();
}

void qvpvrsched::learnRecordingRate(const QList<library::FileEntry> &files)
{
    // A minute of recording takes what the last recordings took, or before there are any, what the
    // recorder's backend is known to write.
    const std::optional<double> recent = library::recentByteRate(files, m_services.clock->now());
    if (recent) {
        m_recordingRate = *recent;
        return;
    }
    // Read once: the library is listed again at every burst of the recorder's writes.
    if (!m_nominalRate) {
        const recorder::RecorderConfig config = recorder::readRecorderConfig(settingsReader());
        m_nominalRate =
            recorder::nominalByteRate(recorder::chooseBackend(config.backend, recorder::scanHardware()).backend);
    }
    m_recordingRate = *m_nominalRate;
}

void qvpvrsched::showRecordingRoom()
{
    qint64 needed = 0;
    const QDateTime now = m_services.clock->now();
    for (int row = 0; row < m_tasksModel->rowCount(); ++row) {
        const recording::ListRow &listed = m_tasksModel->row(row);
        if (!listed.clashTrigger)
            continue; // reminders and other schedulers' tasks record nothing here
        const qsizetype runs =
            recording::runsBetween(*listed.clashTrigger, now, now.addDays(7), QTimeZone::systemTimeZone()).size();
        needed += qint64(double(runs) * listed.clashTrigger->duration * 60 * m_recordingRate);
    }
    lblhoursleft->setText(m_freeBytes ? recordingLeftText(*m_freeBytes, m_recordingRate) : QString());
    lblweekneed->setText(m_freeBytes ? weekNeedText(needed) : QString());
    const bool short_ = m_freeBytes && needed > *m_freeBytes;
    lblweekneed->setProperty("warning", short_);
    QPalette p = lblweekneed->palette();
    p.setColor(QPalette::WindowText, short_ ? QColor(0xff, 0x8a, 0x50) : LblDrvSpace1->palette().color(QPalette::WindowText));
    lblweekneed->setPalette(p);
    QFont f = lblweekneed->font();
    f.setBold(short_);
    lblweekneed->setFont(f);
    lblweekneed->setToolTip(short_ ? QStringLiteral("The recordings of the next seven days need more than the free space")
                                   : QString());
    placeDriveLines();
}

void qvpvrsched::showWake()
{
    // What the task service last said; a recording is named by its title.
    const std::optional<WakeStatus> status = readWakeStatus(m_services.taskStoreFolder());
    QString text;
    QString why;
    if (status && !status->task.isEmpty()) {
        const QString title = recording::titleOf(status->task, recording::MarkerText);
        if (status->at.isValid())
            text = QStringLiteral("The PC will wake at %1 for %2").arg(generalDateTime(status->at.toLocalTime()), title);
        else if (!status->problem.isEmpty())
            text = QStringLiteral("The PC will not wake for %1: %2").arg(title, status->problem);
        why = status->detail;
    }
    if (text == lblwake->text())
        return;
    lblwake->setText(text);
    lblwake->setToolTip(why);
    placeDriveLines();
}

void qvpvrsched::placeDriveLines()
{
    // Stacked up from the window's foot: the free space, then the hours it records, then what the
    // week needs.
    const QRect column = twipsRect(60, 4560, 1380, 780);
    constexpr int gap = 3; // between the lines, which wrap: where one ends shows
    int bottom = column.bottom() + 1;
    for (QLabel *label : {lblwake, lblweekneed, lblhoursleft, LblDrvSpace1}) {
        const int height = label->text().isEmpty() ? 0 : label->heightForWidth(column.width());
        label->setGeometry(column.left(), bottom - height, column.width(), height);
        label->setVisible(height > 0 || label == LblDrvSpace1);
        if (height > 0)
            bottom -= height + gap;
    }
    // Long figures take a line more: the entry's description above gives way rather than be
    // written over.
    const QRect description = twipsRect(60, 3390, 1380, 600);
    Label16->setGeometry(description.adjusted(0, 0, 0, std::min(0, bottom - description.bottom() - 1)));
}
