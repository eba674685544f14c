#pragma once
// The rows of the library list, as the library core made them, for the list view to show. Keeps
// the list's sort key (a column), sort order and sorting switch: rows are compared as text, and
// the header of the sort key carries the sort icon whether or not sorting is on.
#include "libraryrow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>

namespace qvpvr {

class LibraryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using IconOf = std::function<QIcon(int designIndex)>; // row icons 62, 60; header icons 1, 2

    // The file a row stands for (name and extension), also when its "Recorded File Name" column
    // stayed empty because reading the row stopped part way.
    static constexpr int FileNameRole = Qt::UserRole + 1;
    static constexpr int KeyRole = Qt::UserRole; // "L 1", "L 2", ...
    static constexpr int SizeColumn = 3;
    static constexpr int FileNameColumn = 4;

    explicit LibraryModel(IconOf icons, QObject *parent = nullptr);

    // A new fill. fileNames[i] is the file of rows[i]. Sorting is switched on and the rows are
    // sorted by the key and order kept from before.
    void setRows(QList<library::LibraryRow> rows, QStringList fileNames);
    const library::LibraryRow &row(int index) const { return m_rows.at(index).row; }
    QString fileName(int index) const { return m_rows.at(index).fileName; }
    // The row of a file, or -1.
    int rowOfFile(const QString &fileName) const;
    // A new size text for the row of a file that grows; the row keeps its place.
    void setSize(int index, const QString &size);

    int sortKey() const { return m_sortKey; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    bool isSorted() const { return m_sorted; }
    // ListLibrary_ColumnClick: what a click on the header of column does to the sort.
    void columnClick(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const QStringList &headers();
    static QString cell(const library::LibraryRow &row, int column);

private:
    struct Entry
    {
        library::LibraryRow row;
        QString fileName;
    };
    void sortRows();

    QList<Entry> m_rows;
    IconOf m_icons;
    int m_sortKey = 0; // column
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sorted = true; // the sorting switch
};

} // namespace qvpvr
