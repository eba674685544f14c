// The two commands on the recording selected in ListTasks: editing it in the schedule editor and
// deleting it. Both act on the row selected when the command runs, checked against the store.
#include "qvpvrsched.h"

#include "diagnosticlog.h"
#include "qvschededit.h"
#include "recordinglist.h"
#include "recordingsmodel.h"
#include "remotekeys.h"
#include "taskscheduler.h"

#include <QTreeView>

using namespace qvpvr;

std::optional<Task> qvpvrsched::selectedTask(const QString &emptyListMessage)
{
    if (m_tasksModel->rowCount() == 0) {
        m_services.prompter->message(emptyListMessage, MsgStyle::Exclamation, programTitle());
        return std::nullopt;
    }
    const QModelIndex current = ListTasks->currentIndex();
    if (!current.isValid())
        return std::nullopt; // rows, but none chosen
    const recording::ListRow listed = m_tasksModel->row(current.row());
    if (listed.index < 1)
        return std::nullopt;
    // The service may have removed a finished recording since the list was read: another task
    // would stand at this position now.
    std::optional<Task> task = recording::taskOfRow(scheduler(), listed.index, listed.taskName);
    if (!task) {
        writeLog(QStringLiteral("the recording %1 is no longer in the task store").arg(listed.taskName));
        ListRefresh();
        return std::nullopt;
    }
    showDetails(current.row()); // the panel shows the recording the command acts on
    return task;
}

void qvpvrsched::EditSchedule()
{
    const std::optional<Task> task = selectedTask(QStringLiteral("You have no Scheduled Recording to edit"));
    if (!task)
        return;
    // A task that cannot run, or whose row is not whole, is not a recording the editor can load.
    if (const QString why = m_tasksModel->row(ListTasks->currentIndex().row()).error; !why.isEmpty()) {
        m_services.prompter->message(why, MsgStyle::Exclamation, programTitle());
        return;
    }
    const recording::RecordingView view = recording::read(*task, m_options.slots[5]);
    qvschededit editor(m_services, this, logWriter());
    editor.setRemoteOpener(remoteScheduler());
    editor.load(recording::editedRecording(view), m_selectedTaskIndex, task->name());
    qvpvr::remotekeys::runModal(editor, ListTasks);
    ListRefresh();
}

void qvpvrsched::DeleteSchedule()
{
    const std::optional<Task> task = selectedTask(QStringLiteral("You have no Scheduled Recording to delete"));
    if (!task)
        return;
    const std::optional<QDateTime> next = task->nextRunTime();
    const QString question =
        QStringLiteral("Are you sure you want to delete: ") + recording::titleOf(task->name(), task->markerText())
        + QStringLiteral("? - Scheduled to run on: ") + (next ? generalDateTime(next->toLocalTime()) : QString());
    if (m_services.prompter->message(question, MsgStyle::YesNo | MsgStyle::Critical, programTitle()) != Answer::Yes)
        return;
    try {
        scheduler().remove(m_selectedTaskIndex);
    } catch (const PlatformError &e) {
        writeLog(QStringLiteral("deleteschedule: ") + e.message());
        m_services.prompter->message(QStringLiteral("The recording could not be deleted: ") + e.message(),
                                     MsgStyle::Critical, programTitle());
    }
    ListRefresh();
}
