#pragma once
// The list of what is scheduled that the schedule creator and the remote scheduler show: for each
// recording task of the selected PC its title, next run and task name, keyed to its position.
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;

namespace qvpvr {
class TaskScheduler;
}

namespace qvpvr::recording {

enum class ListFailure {
    SkipTask, // a task that cannot be read is left out, the others are listed
    Stop,     // the listing ends at it; the rows before it stay
};

// Reads the store again and fills list. Every failure is handed to log ("listrefresh: ..."); the
// result is false when the store or a task could not be read.
bool fillScheduledList(QTreeWidget *list, TaskScheduler &tasks, ListFailure onTaskFailure,
                       const std::function<void(const QString &)> &log);

// The task names of the list, the duplicate check's input.
QStringList scheduledNames(const QTreeWidget *list);

} // namespace qvpvr::recording
