#include "recordingsmodel.h"

#include <algorithm>

namespace qvpvr {

RecordingsModel::RecordingsModel(IconOf icons, QObject *parent) : QAbstractTableModel(parent), m_icons(std::move(icons)) {}

const QStringList &RecordingsModel::headers()
{
    static const QStringList h = {QStringLiteral("Scheduled Video Recording"), QStringLiteral("Start Date &Time"),
                                  QStringLiteral("Chan"), QStringLiteral("Duration"), QStringLiteral("Runs"),
                                  QStringLiteral("Recording to File Name")};
    return h;
}

QString RecordingsModel::cell(const recording::ListRow &row, int column)
{
    switch (column) {
    case 0: return row.title;
    case 1: return row.start;
    case 2: return row.channel;
    case 3: return row.duration;
    case 4: return row.runs;
    case 5: return row.name;
    default: return QString();
    }
}

void RecordingsModel::setRows(QList<recording::ListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    if (m_sorted)
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](const auto &a, const auto &b) {
            const int c = cell(a, m_sortColumn).compare(cell(b, m_sortColumn));
            return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    endResetModel();
}

int RecordingsModel::rowOfTask(const QString &taskName) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).taskName == taskName)
            return i;
    return -1;
}

int RecordingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers().size());
}

QVariant RecordingsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const recording::ListRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cell(r, index.column());
    case Qt::DecorationRole:
        return index.column() == 0 && m_icons ? QVariant(m_icons(r.icon)) : QVariant();
    case Qt::UserRole:
        return r.key;
    default:
        return {};
    }
}

QVariant RecordingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headers().size())
        return {};
    if (role == Qt::DisplayRole)
        return headers().at(section);
    if (role == Qt::DecorationRole && m_sorted && section == m_sortColumn && m_icons)
        return m_icons(m_sortOrder == Qt::DescendingOrder ? 1 : 2);
    return {};
}

void RecordingsModel::sort(int column, Qt::SortOrder order)
{
    m_sorted = true;
    m_sortColumn = column;
    m_sortOrder = order;
    setRows(std::move(m_rows));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace qvpvr
