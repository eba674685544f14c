#include "scheduledlist.h"

#include "diagnosticlog.h"
#include "error.h"
#include "recordinglist.h"
#include "recordingtask.h"
#include "taskscheduler.h"

#include <QTreeWidget>

namespace qvpvr::recording {

bool fillScheduledList(QTreeWidget *list, TaskScheduler &tasks, ListFailure onTaskFailure,
                       const std::function<void(const QString &)> &log)
{
    list->clear();
    try {
        tasks.refresh();
    } catch (const PlatformError &e) {
        log(QStringLiteral("listrefresh: ") + e.message());
        return false;
    }
    QList<QTreeWidgetItem *> rows;
    bool complete = true;
    for (int i = 1; i <= tasks.count(); ++i) {
        try {
            const Task task = tasks.item(i);
            if (!isRecordingMarker(task.markerText()))
                continue;
            const std::optional<QDateTime> next = task.nextRunTime();
            auto *row = new QTreeWidgetItem(
                {titleOf(task.name(), task.markerText()), next ? generalDateTime(*next) : QString(), task.name()});
            row->setData(0, Qt::UserRole, rowKey(i));
            rows.append(row);
        } catch (const PlatformError &e) {
            log(QStringLiteral("listrefresh: task %1: ").arg(i) + e.message());
            complete = false;
            if (onTaskFailure == ListFailure::Stop)
                break;
        }
    }
    list->addTopLevelItems(rows);
    return complete;
}

QStringList scheduledNames(const QTreeWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names.append(list->topLevelItem(i)->text(2));
    return names;
}

} // namespace qvpvr::recording
