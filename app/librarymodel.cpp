/*
 * Holds the library rows, each paired with its file name, as a five-column table ordered by text.
 * setRows replaces every row and sorts by the remembered column and order. columnClick changes
 * that column or order and moves persistent indexes by file name, so a selection follows its file.
 * setSize updates one row in place. headerData gives the sort column the icon of its order, taken
 * from the same icon function the rows use.
 */
#include "librarymodel.h"

#include <algorithm>

namespace qvpvr {

LibraryModel::LibraryModel(IconOf icons, QObject *parent) : QAbstractTableModel(parent), m_icons(std::move(icons)) {}

const QStringList &LibraryModel::headers()
{
    // The fourth header carries four trailing blanks, as designed.
    static const QStringList h = {QStringLiteral("Video Title"), QStringLiteral("Duration"), QStringLiteral("Rec Date"),
                                  QStringLiteral("File Size    "), QStringLiteral("Recorded File Name")};
    return h;
}

QString LibraryModel::cell(const library::LibraryRow &row, int column)
{
    switch (column) {
    case 0: return row.text;
    case 1: return row.duration;
    case 2: return row.recDate;
    case 3: return row.size;
    case 4: return row.fileName;
    default: return QString();
    }
}

void LibraryModel::setRows(QList<library::LibraryRow> rows, QStringList fileNames)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_rows.append({std::move(rows[i]), i < fileNames.size() ? fileNames.at(i) : QString()});
    m_sorted = true; // always on after a fill
    sortRows();
    endResetModel();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void LibraryModel::setSize(int index, const QString &size)
{
    if (index < 0 || index >= m_rows.size() || m_rows[index].row.size == size)
        return;
    m_rows[index].row.size = size;
    Q_EMIT dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
}

void LibraryModel::sortRows()
{
    // Text comparison without regard to case, as the list control compares; equal texts keep
    // their order (the folder's alphabetical order).
    const int key = m_sortKey;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Compares the shown text, so durations and dates order as strings; with key 0 ascending,
    // "alpha" and "Alpha" compare equal and keep their order, and "beta" follows both.
    std::stable_sort(m_rows.begin(), m_rows.end(), [key, descending](const Entry &a, const Entry &b) {
        const int c = QString::compare(cell(a.row, key), cell(b.row, key), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
}

void LibraryModel::columnClick(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    m_sorted = true;
    if (column == SizeColumn)
        m_sorted = false; // its text does not sort as a number: the rows keep their order
    else
        m_sortKey = column;
    // The key was just set to column, so every click on a column other than the size column flips
    // the order, a first click on a newly chosen column included.
    if (column == m_sortKey && m_sorted) {
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes are noted by file name before the sort and placed again on the row
        // that holds the same file after it.
        const QModelIndexList before = persistentIndexList();
        QList<QString> files;
        for (const QModelIndex &index : before)
            files.append(m_rows.at(index.row()).fileName);
        sortRows();
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOfFile(files.at(i)), before.at(i).column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Lets the view redraw the header icon that marks the sort column and order.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int LibraryModel::rowOfFile(const QString &fileName) const
{
    // A linear search, so the first of two rows with the same file name wins; -1 when no row has
    // it.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).fileName == fileName)
            return int(i);
    return -1;
}

int LibraryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LibraryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers().size());
}

QVariant LibraryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Entry &e = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return cell(e.row, index.column());
    // Only the first column carries the row's picture, and only when an icon function was given.
    case Qt::DecorationRole: return index.column() == 0 && m_icons ? QVariant(m_icons(e.row.icon)) : QVariant();
    case KeyRole: return e.row.key;
    case FileNameRole: return e.fileName;
    default: return {};
    }
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headers().size())
        return {};
    if (role == Qt::DisplayRole)
        return headers().at(section);
    // Index 1 when descending and 2 when ascending, passed to the same icon function the rows use.
    if (role == Qt::DecorationRole && section == m_sortKey && m_icons)
        return m_icons(m_sortOrder == Qt::DescendingOrder ? 1 : 2);
    return {};
}

} // namespace qvpvr
