// The remote scheduler's behaviour: the remembered boxes, the PCs of the network, the chosen PC's
// recordings and their deletion, and the creation of the handed-over recording on that PC.
#include "rscheduler.h"

#include "diagnosticlog.h"
#include "fieldvalidation.h"
#include "options.h"
#include "qvini.h"
#include "recordinglist.h"
#include "remoteform.h"
#include "remotekeys.h"
#include "schedulechecks.h"
#include "scheduledlist.h"
#include "settings.h"
#include "taskscheduler.h"
#include "xpbutton.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace qvpvr;

namespace {

const QString kScheduleTo = QStringLiteral("&Schedule to: ");
const QString kMessageTitle = QStringLiteral("DI Dedudariz");

// The hourglass while a PC is asked, put back however the asking ends.
class WaitPointer
{
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
};

// The services' keyring; one that keeps nothing where the services carry none.
Keyring &keyringOf(const Services &services)
{
    static NoKeyring none;
    return services.keyring ? *services.keyring : none;
}

} // namespace

RScheduler::RScheduler(const Services &services, QWidget *parent, LogWriter log)
    : QDialog(parent),
      m_services(services),
      m_log(std::move(log)),
      m_guard(services.prompter, m_log),
      m_validation(new FieldValidation(this))
{
    buildControls();
    connectHandlers();
    m_guard.run([this] { Form_Load(); });
    remotekeys::attach(this);
}

RScheduler::~RScheduler() = default;

// ---- wiring ----

void RScheduler::connectHandlers()
{
    const auto check = [this](bool (RScheduler::*validate)()) {
        return [this, validate] {
            m_guard.run([&] { (this->*validate)(); });
            return true; // no box of this dialog keeps the focus
        };
    };
    m_validation->watch(txtdomain, check(&RScheduler::txtdomain_Validate));
    m_validation->watch(txtpcname, check(&RScheduler::txtpcname_Validate));
    m_validation->watch(txtuser, check(&RScheduler::txtuser_Validate));
    m_validation->watch(txtpassword, check(&RScheduler::txtpassword_Validate));
    for (xpButton *b : {xpButton1, xpButton2, xpButton3, xpButton4})
        m_validation->watchButton(b);
    m_validation->watchButton(Image1);

    connect(xpButton1, &xpButton::Click, this, m_guard(this, &RScheduler::xpButton1_Click));
    connect(xpButton2, &xpButton::Click, this, m_guard(this, &RScheduler::xpButton2_Click));
    connect(xpButton3, &xpButton::Click, this, m_guard([this] {
                m_validation->confirm();
                reject();
            }));
    connect(xpButton4, &xpButton::Click, this, m_guard(this, &RScheduler::xpButton4_Click));
    connect(Image1, &QToolButton::clicked, this, m_guard(this, &RScheduler::Image1_Click));
    connect(lvServers, &QTreeWidget::itemClicked, this, m_guard(this, &RScheduler::lvServers_Click));
    // A remote or the keyboard picks a PC as a click does.
    connect(lvServers, &QTreeWidget::itemActivated, this, m_guard(this, &RScheduler::lvServers_Click));
    txtdomain->installEventFilter(this); // txtdomain_GotFocus
}

bool RScheduler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtdomain && event->type() == QEvent::FocusIn && !txtdomain->text().isEmpty())
        QTimer::singleShot(0, txtdomain, &QLineEdit::selectAll); // SelectAllText, after the click
    return QDialog::eventFilter(watched, event);
}

void RScheduler::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is modal: no other window of the program can take the activation from it, so the
    // one activation among the program's windows is its opening.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void RScheduler::writeLog(const QString &line) const
{
    if (m_log)
        m_log(line);
}

QString RScheduler::IniRW(const QString &verb, const QString &section, const QString &key, const QString &value) const
{
    return qvpvr::IniRW(m_services.settingsFile(), verb, section, key, value);
}

Settings RScheduler::settings() const
{
    return Settings(m_services.settingsFile());
}

void RScheduler::setHandOver(const recording::RemoteHandOver &handOver)
{
    titlename->setText(handOver.shown.title);
    channel->setText(handOver.shown.channel);
    for (QDateTimeEdit *picker : {DTPicker1, DTPicker3})
        picker->setDateTime(handOver.shown.start);
    for (QDateTimeEdit *picker : {DTPicker2, DTPicker4})
        picker->setDateTime(handOver.shown.end);
    m_handed = handOver.create;
}

TaskScheduler &RScheduler::scheduler()
{
    if (!m_scheduler)
        m_scheduler = m_services.makeTaskScheduler();
    return *m_scheduler;
}

// ---- loading ----

void RScheduler::Form_Load()
{
    const auto restore = [this](QLineEdit *box, const QString &key) {
        box->setText(remote::shownSetting(settings().option(key)));
    };
    restore(txtdomain, remote::DomainKey);
    restore(txtpcname, remote::PcNameKey);
    restore(txtuser, remote::UserKey);

    // An earlier version's scrambled password moves to the keyring once, and leaves the file.
    const QString scrambled = settings().option(remote::LegacyPasswordKey);
    if (scrambled != QLatin1String("no data")) {
        const QString password = remote::unscramblePassword(scrambled);
        txtpassword->setText(password);
        keepPassword(password, QStringLiteral("rscheduler: the remembered password is no longer kept in qvsched.ini "
                                              "and could not be moved to the keyring: "));
        if (!settings().removeOption(remote::LegacyPasswordKey))
            writeLog(QStringLiteral("rscheduler: the old password could not be removed from qvsched.ini"));
    } else {
        m_keptPassword = keyringOf(m_services).read(remote::PasswordSecret).value_or(QString());
        txtpassword->setText(m_keptPassword);
    }
    // No PC is selected yet: this lists the recordings of this PC.
    ListRefresh();
}

void RScheduler::Form_Activate()
{
    lvServers->clear();
}

// ---- the remembered boxes ----

void RScheduler::rememberSetting(const QString &key, const QString &text)
{
    // An empty value would read back as "Error": an emptied box forgets its setting instead.
    if (text.isEmpty())
        settings().removeOption(key);
    else
        settings().setOption(key, text);
}

bool RScheduler::txtdomain_Validate()
{
    rememberSetting(remote::DomainKey, txtdomain->text());
    return true;
}

bool RScheduler::txtuser_Validate()
{
    rememberSetting(remote::UserKey, txtuser->text());
    return true;
}

bool RScheduler::txtpassword_Validate()
{
    const QString password = txtpassword->text();
    if (password == m_keptPassword)
        return true;
    // Not remembered when the keyring refuses; the dialog goes on with the typed password.
    keepPassword(password, QStringLiteral("rscheduler: the password is not remembered: "));
    return true;
}

void RScheduler::keepPassword(const QString &password, const QString &failureLine)
{
    try {
        if (password.isEmpty())
            keyringOf(m_services).remove(remote::PasswordSecret);
        else
            keyringOf(m_services).write(remote::PasswordSecret, password);
        m_keptPassword = password;
    } catch (const PlatformError &e) {
        writeLog(failureLine + e.message());
    }
}

bool RScheduler::txtpcname_Validate()
{
    txtpcname->setText(remote::withPcPrefix(txtpcname->text()));
    settings().setOption(remote::PcNameKey, txtpcname->text());
    selectAndList();
    return true;
}

// ---- the chosen PC ----

bool RScheduler::selectPc()
{
    TaskScheduler &tasks = scheduler();
    try {
        // A new account may reach the PC selected before again, and fail as a selection does.
        tasks.setRemoteAccount(txtuser->text(), txtpassword->text());
        tasks.selectComputer(txtpcname->text().trimmed());
        return true;
    } catch (const PlatformError &e) {
        writeLog(QStringLiteral("rscheduler: select computer: ") + e.message());
        recording::scheduledModel(ListTasks)->clear();
        return false;
    }
}

void RScheduler::setScheduleCaption()
{
    xpButton1->setCaption(kScheduleTo + txtpcname->text());
    xpButton1->setAccessibleName(xpButton1->plainCaption());
}

void RScheduler::showListError()
{
    // Shown with the normal pointer, also from within the hourglass of a selection.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting)
        QApplication::restoreOverrideCursor();
    const auto hourglassAgain = qScopeGuard([waiting] {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    });
    m_services.prompter->message(QStringLiteral("An Error occurred listing scheduled task on select computer"),
                                 MsgStyle::Critical, kMessageTitle);
}

void RScheduler::ListRefresh()
{
    // The first failure ends the listing with the message; the rows before it stay.
    const recording::ScheduledListing listing =
        recording::readScheduled(scheduler(), recording::ListFailure::Stop,
                                 [this](const QString &line) { writeLog(QStringLiteral("rscheduler ") + line); });
    recording::scheduledModel(ListTasks)->setRows(listing.rows);
    if (!listing.complete)
        showListError();
}

void RScheduler::selectAndList()
{
    WaitPointer wait;
    const bool selected = selectPc();
    setScheduleCaption();
    if (selected)
        ListRefresh();
    else
        showListError();
}

void RScheduler::xpButton4_Click()
{
    if (!m_validation->confirm() || txtpcname->text().isEmpty())
        return;
    selectAndList();
}

void RScheduler::lvServers_Click()
{
    QTreeWidgetItem *row = lvServers->currentItem();
    if (lvServers->topLevelItemCount() == 0 || !row)
        return;
    txtpcname->setText(QStringLiteral("\\\\") + row->text(0));
    // The list is not refreshed here: "Refresh List" or leaving the PC box does that.
    selectPc();
    setScheduleCaption();
}

void RScheduler::Image1_Click()
{
    m_validation->confirm();
    const QModelIndex current = ListTasks->currentIndex();
    if (!current.isValid())
        return;
    const recording::ListRow row = recording::scheduledModel(ListTasks)->row(current.row()); // the snapshot's row
    const std::optional<int> index = recording::indexOfKey(row.key);
    if (!index || *index <= 0)
        return;
    if (m_services.prompter->message(QStringLiteral("Are you sure you want to delete selected TV recording schedule?"),
                                     MsgStyle::YesNo, QString())
        != Answer::Yes)
        return;
    try {
        // Only the row's own task: the other PC's service may have removed a finished recording
        // since the list was read, and another task would then stand at that position.
        if (recording::taskOfRow(scheduler(), *index, row.taskName))
            scheduler().remove(*index);
        else
            writeLog(QStringLiteral("rscheduler: %1 is no longer scheduled").arg(row.taskName));
    } catch (const PlatformError &e) {
        writeLog(QStringLiteral("rscheduler: delete: ") + e.message());
    }
    ListRefresh();
}

// ---- the PCs of the network ----

void RScheduler::xpButton2_Click()
{
    m_validation->confirm();
    if (m_listing)
        return; // one listing at a time: a second one would mix its rows into the first's
    m_listing = true;
    QPointer<RScheduler> self(this);
    // Each question waits with the dialog alive, saying so; Escape or Cancel ends it.
    lvServers->clear();
    const QStringList names = remote::serverNames(m_services.networkPcs->EnumerateServers(-1, txtdomain->text()));
    for (const QString &name : names) {
        if (!self || !isVisible() || m_services.networkPcs->stopped())
            break;
        const QString version = m_services.networkPcs->GetServerVersion(name);
        if (!self)
            break;
        if (!version.isEmpty())
            lvServers->addTopLevelItem(new QTreeWidgetItem({name, version}));
    }
    if (self)
        m_listing = false;
}

// ---- creating the recording ----

void RScheduler::xpButton1_Click()
{
    if (!m_validation->confirm())
        return;
    if (txtpcname->text().isEmpty()) {
        m_services.prompter->message(QStringLiteral("Please enter a Remote PC Name"), MsgStyle::Ok, QString());
        return;
    }
    if (!selectPc()) {
        // Nothing is created where the PC box does not say.
        m_services.prompter->message(QStringLiteral("Your show was not scheduled"), MsgStyle::Critical,
                                     QStringLiteral("Error Message"));
        return;
    }
    SchedTask();
}

bool RScheduler::ListConflict(const QString &nameSuffix) const
{
    return recording::ListConflict(recording::scheduledModel(ListTasks)->taskNames(), titlename->text(), nameSuffix);
}

bool RScheduler::TimeConflict()
{
    // The length as the trigger keeps it: one minute more when WinTV is turned off at the end.
    return recording::TimeConflict(scheduler(), QDateTime(DTPicker1->date(), DTPicker3->time()),
                                   m_handed ? recording::composeRemote(*m_handed).trigger.duration : 0);
}

void RScheduler::SchedTask()
{
    const QString notScheduled = QStringLiteral("Your show was not scheduled");
    const QString errorTitle = QStringLiteral("Error Message");
    if (!m_handed) {
        // Opened to list and delete: there is nothing to create.
        m_services.prompter->message(notScheduled, MsgStyle::Critical, errorTitle);
        return;
    }
    const recording::ComposedTask composed = recording::composeRemote(*m_handed);
    if (ListConflict(recording::nameSuffixOf(m_handed->recording))) {
        m_services.prompter->message(
            QStringLiteral("This show seems to be already scheduled, check the list or change the title"),
            MsgStyle::Critical, programTitle());
        return;
    }
    bool overlap = false;
    try {
        overlap = TimeConflict();
    } catch (const PlatformError &e) {
        // The PC's recordings cannot be read: nothing can be checked there, nor created.
        writeLog(QStringLiteral("rscheduler schedtask: ") + e.message());
        ListRefresh();
        m_services.prompter->message(notScheduled, MsgStyle::Critical, errorTitle);
        return;
    }
    ListRefresh();
    const recording::ConflictVerdict verdict =
        recording::conflictVerdict(false, overlap, m_handed->recording.reminder, m_handed->conflictBypass);
    if (verdict.message)
        m_services.prompter->message(verdict.message->text, verdict.message->style, programTitle());
    if (!verdict.proceed)
        return;

    std::optional<quint32> status;
    try {
        Task task = scheduler().create(composed.name);
        // The account typed here, whatever this PC is; the password only reaches the store's
        // connection.
        recording::writeInto(task, composed, txtuser->text(), txtpassword->text());
        task.save();
        status = task.status();
    } catch (const PlatformError &e) {
        // Nothing was created: the save writes the whole task or none of it. The dialog stays
        // open for another try.
        writeLog(QStringLiteral("rscheduler schedtask: ") + e.message());
    }
    ListRefresh();
    if (!status || *status != TaskStatus::HasNotRun) {
        m_services.prompter->message(notScheduled, MsgStyle::Critical, errorTitle);
        return;
    }
    if (settings().unattended()) {
        endApplication();
        return;
    }
    if (!settings().promptsDisabled())
        m_services.prompter->message(QStringLiteral("Your show has been scheduled"), MsgStyle::Information,
                                     QStringLiteral("System Message"));
    if (!settings().doNotQuit())
        endApplication();
}

void RScheduler::endApplication()
{
    if (m_services.quitApplication)
        m_services.quitApplication();
    reject();
}
