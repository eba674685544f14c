#pragma once
// The remote scheduler "RE Rurora Rodivivir": finds the PCs of the network that run the task
// service, shows and deletes the recordings of the one chosen, and creates there the recording the
// schedule creator hands over, as the account typed in the dialog. The boxes are remembered in the
// settings file, the password in the desktop keyring.
#include "guard.h"
#include "handover.h"
#include "services.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QDateTimeEdit;
class xpButton;

namespace qvpvr {
class FieldValidation;
class Settings;
class TaskScheduler;
} // namespace qvpvr

class RScheduler : public QDialog
{
    Q_OBJECT
public:
    explicit RScheduler(const qvpvr::Services &services, QWidget *parent = nullptr, qvpvr::LogWriter log = {});
    ~RScheduler() override;

    // What a schedule dialog hands over, set before the dialog opens: the carriers are filled
    // from it. The creator's hand-over carries the recording to create; the editor's none, as it
    // opens the dialog to list and delete.
    void setHandOver(const qvpvr::recording::RemoteHandOver &handOver);

    // The designed procedures.
    void ListRefresh();
    bool ListConflict(const QString &nameSuffix) const;
    // Throws PlatformError when the chosen PC's tasks cannot be read.
    bool TimeConflict();
    void SchedTask();
    QString IniRW(const QString &verb, const QString &section, const QString &key, const QString &value) const;
    qvpvr::Settings settings() const;

    // The controls under their form names.
    QLineEdit *txtdomain;
    xpButton *xpButton2; // List PCs in Domain
    QTreeWidget *lvServers;
    QLineEdit *txtpcname;
    xpButton *xpButton4; // Refresh List
    QToolButton *Image1; // deletes the selected recording
    QTreeView *ListTasks; // a recording::ScheduledModel
    QLineEdit *txtuser;
    QLineEdit *txtpassword;
    xpButton *xpButton1; // Schedule
    xpButton *xpButton3; // Exit
    // Carriers of the handed-over recording, below the visible part of the form.
    QLineEdit *titlename;
    QLineEdit *channel;
    QDateTimeEdit *DTPicker1; // start date
    QDateTimeEdit *DTPicker2; // end date
    QDateTimeEdit *DTPicker3; // start time
    QDateTimeEdit *DTPicker4; // end time

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectHandlers();
    void writeLog(const QString &line) const;
    qvpvr::TaskScheduler &scheduler();
    // Selects the PC of the trimmed PC box as the typed account. False when it cannot be reached:
    // the list is emptied, so that nothing in it stands for the PC selected before.
    bool selectPc();
    void setScheduleCaption();
    void showListError();
    void rememberSetting(const QString &key, const QString &text);
    // Ends the program as the remote scheduling does: the hook, then this dialog closes.
    void endApplication();

    void Form_Load();
    void Form_Activate();
    bool txtdomain_Validate();
    bool txtuser_Validate();
    bool txtpassword_Validate();
    // Keeps the password in the keyring (an empty one removes it); a refusal is logged with failureLine.
    void keepPassword(const QString &password, const QString &failureLine);
    bool txtpcname_Validate();
    // Selects the PC of txtpcname and lists its recordings, or says that they cannot be listed.
    void selectAndList();
    void xpButton1_Click();
    void xpButton2_Click();
    void xpButton4_Click();
    void lvServers_Click();
    void Image1_Click();

    const qvpvr::Services m_services;
    const qvpvr::LogWriter m_log;
    qvpvr::Guard m_guard;
    qvpvr::FieldValidation *m_validation;
    std::unique_ptr<qvpvr::TaskScheduler> m_scheduler; // made on first use
    std::optional<qvpvr::recording::RemoteRecording> m_handed; // what Schedule creates
    QString m_keptPassword; // what the keyring holds, so that an unchanged box is not stored again
    bool m_listing = false; // the PCs are being listed
    bool m_activated = false;
};
