#include "scheduledlist.h"

#include "diagnosticlog.h"
#include "error.h"
#include "liststripes.h"
#include "named.h"
#include "taskscheduler.h"

#include <QTreeView>

namespace qvpvr::recording {

ScheduledListing readScheduled(TaskScheduler &tasks, ListFailure onTaskFailure,
                               const std::function<void(const QString &)> &log)
{
    ScheduledListing listing;
    try {
        tasks.refresh();
    } catch (const PlatformError &e) {
        log(QStringLiteral("listrefresh: ") + e.message());
        listing.complete = false;
        return listing;
    }
    // No channel is read: the list does not show it.
    ListWalk walk = listRows(tasks, QString(), &generalDateTime);
    for (const QString &line : std::as_const(walk.log))
        log(line);
    listing.complete = walk.firstUnread == 0;
    for (ListRow &row : walk.rows) {
        if (onTaskFailure == ListFailure::Stop && walk.firstUnread != 0 && row.index >= walk.firstUnread)
            break;
        if (!row.programMarker || (onTaskFailure == ListFailure::SkipTask && !row.error.isEmpty()))
            continue;
        listing.rows.append(std::move(row));
    }
    return listing;
}

ScheduledModel::ScheduledModel(QObject *parent) : QAbstractTableModel(parent) {}

void ScheduledModel::setRows(QList<ListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QStringList ScheduledModel::taskNames() const
{
    QStringList names;
    names.reserve(m_rows.size());
    for (const ListRow &row : m_rows)
        names.append(row.taskName);
    return names;
}

int ScheduledModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScheduledModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ScheduledModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ListRow &row = m_rows.at(index.row());
    if (role == Qt::UserRole && index.column() == 0)
        return row.key;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case 0: return row.title;
    case 1: return row.start;
    case 2: return row.taskName;
    default: return {};
    }
}

QVariant ScheduledModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers{QStringLiteral("Program Name"), QStringLiteral("Starting Date & Time"),
                                     QStringLiteral("Recording to File Name ")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return {};
    return headers.at(section);
}

QTreeView *scheduledListView(QWidget *parent, const char *name, const QString &accessible)
{
    auto *list = named(new QTreeView(parent), name, accessible);
    list->setModel(new ScheduledModel(list));
    stripeList(list);
    return list;
}

ScheduledModel *scheduledModel(const QTreeView *view)
{
    return static_cast<ScheduledModel *>(view->model());
}

} // namespace qvpvr::recording
