#include "fittedcolumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

namespace qvpvr {

namespace {

class ColumnFitter : public QObject
{
public:
    explicit ColumnFitter(QTreeView *view) : QObject(view), m_view(view), m_viewport(view->viewport())
    {
        view->header()->setStretchLastSection(false);
        m_viewport->installEventFilter(this);
        // A burst of changes (a refresh is a reset and many rows) is one fit, after it.
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        connect(&m_pending, &QTimer::timeout, this, &ColumnFitter::fit);
        QAbstractItemModel *model = view->model();
        const auto later = [this] { m_pending.start(); };
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, later);
        fit();
    }

    void fit()
    {
        QHeaderView *header = m_view->header();
        int total = 0;
        int last = -1;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            m_view->resizeColumnToContents(column); // the widest of its header and its cells
            total += header->sectionSize(column);
            last = column;
        }
        const int room = m_view->viewport()->width();
        if (last >= 0 && total < room)
            header->resizeSection(last, header->sectionSize(last) + room - total);
    }

protected:
    // Compared with the viewport kept at the start: the view may be part way through its
    // destruction when its viewport's last events arrive.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Resize)
            m_pending.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView *m_view;
    QObject *m_viewport;
    QTimer m_pending;
};

} // namespace

void fitColumns(QTreeView *view)
{
    new ColumnFitter(view);
}

} // namespace qvpvr
