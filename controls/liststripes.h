#pragma once
// The look of the program's lists: one row per item, selected whole, in white and light blue stripes.
#include <QColor>
#include <QPalette>
#include <QTreeView>

// White and light blue bands (the colour 0xFFC0C0 of the forms is blue-green-red: light blue).
inline void stripeRows(QAbstractItemView *list)
{
    QPalette stripes = list->palette();
    stripes.setColor(QPalette::Base, Qt::white);
    stripes.setColor(QPalette::AlternateBase, QColor(0xC0, 0xC0, 0xFF));
    stripes.setColor(QPalette::Text, Qt::black);
    list->setPalette(stripes);
    list->setAlternatingRowColors(true);
}

inline void stripeList(QTreeView *list)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    stripeRows(list);
}
