#pragma once
// The look of the dialogs' lists: one row per item, selected whole, in white and lavender stripes.
#include <QColor>
#include <QPalette>
#include <QTreeView>

inline void stripeList(QTreeView *list)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    QPalette stripes = list->palette();
    stripes.setColor(QPalette::Base, Qt::white);
    stripes.setColor(QPalette::AlternateBase, QColor(0xC0, 0xC0, 0xFF));
    stripes.setColor(QPalette::Text, Qt::black);
    list->setPalette(stripes);
    list->setAlternatingRowColors(true);
}
