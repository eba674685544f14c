#pragma once
// The rows of the scheduled recordings list, as the core made them, for the list view to show.
// Sorting compares cell texts as text, and the header of the sort column carries the sort icon. A
// recording with a clash ahead carries a mark on its icon and names the clashes in its tool tip.
#include "recordinglist.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>

namespace qvpvr {

class RecordingsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using IconOf = std::function<QIcon(int designIndex)>; // row icons 62, 64, 3; header icons 1, 2

    explicit RecordingsModel(IconOf icons, QObject *parent = nullptr);

    void setRows(QList<recording::ListRow> rows);
    const recording::ListRow &row(int index) const { return m_rows.at(index); }
    // The row of a task name, or -1.
    int rowOfTask(const QString &taskName) const;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    static const QStringList &headers();
    // The start column of a recording with no run left whose last run failed.
    static inline const QString FailedText = QStringLiteral("Last run failed");
    // "Last run failed: WHY", for the tool tip, the detail panel and the notification.
    static QString failureText(const QString &why) { return FailedText + QStringLiteral(": ") + why; }

private:
    static QString cell(const recording::ListRow &row, int column);

    QIcon markedIcon(int designIndex) const;

    QList<recording::ListRow> m_rows;
    IconOf m_icons;
    mutable QHash<int, QIcon> m_marked; // the row icons with the clash mark, made on first use
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sorted = false; // no header icon until the user sorts
};

} // namespace qvpvr
