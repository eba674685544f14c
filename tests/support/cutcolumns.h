#pragma once
// Texts a list cuts: every header and cell of every shown list of a window, measured in the list's
// own font against the width of its column.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QStringList>
#include <QStyle>
#include <QTreeView>

namespace qvpvr::test {

// "ListTasks column 1 row 0 '7 Dec 2026 18:00:00': needs 131, has 110", one line for each text
// that does not fit whole; empty when none is cut.
inline QStringList cutColumnTexts(QWidget *window)
{
    QStringList cut;
    for (QTreeView *view : window->findChildren<QTreeView *>()) {
        if (!view->isVisible())
            continue;
        QApplication::processEvents(); // a fit that waits for the event loop
        const QAbstractItemModel *model = view->model();
        const QHeaderView *header = view->header();
        const QFontMetrics metrics(view->font());
        // An item's text keeps a margin either side of it, and its picture one more.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const int has = header->sectionSize(column);
            const auto check = [&](const QString &where, int needs) {
                if (needs > has)
                    cut << QStringLiteral("%1 column %2 %3: needs %4, has %5")
                               .arg(view->objectName())
                               .arg(column)
                               .arg(where)
                               .arg(needs)
                               .arg(has);
            };
            check(QStringLiteral("header '%1'").arg(model->headerData(column, Qt::Horizontal).toString()),
                  header->sectionSizeHint(column));
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data(Qt::DisplayRole).toString();
                int needs = metrics.horizontalAdvance(text) + 2 * margin;
                if (!index.data(Qt::DecorationRole).value<QIcon>().isNull())
                    needs += view->iconSize().isValid() ? view->iconSize().width() + margin
                                                        : view->style()->pixelMetric(QStyle::PM_SmallIconSize) + margin;
                if (column == 0)
                    needs += view->indentation() * (view->rootIsDecorated() ? 1 : 0);
                check(QStringLiteral("row %1 '%2'").arg(row).arg(text), needs);
            }
        }
    }
    return cut;
}

} // namespace qvpvr::test
