#pragma once
// The list of what is scheduled that the schedule creator and the remote scheduler show: for each
// recording task of the selected PC its title, next run and task name, keyed to its position. The
// windows show a snapshot of the store's rows through ScheduledModel; the duplicate check reads
// the snapshot, never the view.
#include "recordinglist.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <functional>

class QTreeView;
class QWidget;

namespace qvpvr {
class TaskScheduler;
}

namespace qvpvr::recording {

enum class ListFailure {
    SkipTask, // a task that cannot be read is left out, the others are listed
    Stop,     // the listing ends at it; the rows before it stay
};

struct ScheduledListing
{
    QList<ListRow> rows; // the recordings of this program (and of its old marker), in store order
    bool complete = true; // false when the store or a task could not be read
};

// Reads the store again and lists its recordings. Every failure is handed to log ("listrefresh: ...").
ScheduledListing readScheduled(TaskScheduler &tasks, ListFailure onTaskFailure,
                               const std::function<void(const QString &)> &log);

class ScheduledModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ScheduledModel(QObject *parent = nullptr);

    void setRows(QList<ListRow> rows);
    void clear() { setRows({}); }
    const ListRow &row(int index) const { return m_rows.at(index); }
    // The task names of the snapshot, the duplicate check's input.
    QStringList taskNames() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Column 0 also answers Qt::UserRole with the row's key ("L 3").
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ListRow> m_rows;
};

// The list view both windows show, over a ScheduledModel of its own.
QTreeView *scheduledListView(QWidget *parent, const char *name, const QString &accessible);
ScheduledModel *scheduledModel(const QTreeView *view);

} // namespace qvpvr::recording
