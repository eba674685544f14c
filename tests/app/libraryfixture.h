#pragma once
// The main window in Library mode over a library folder of prepared files, with a trash in a
// folder of the test (or one that refuses) and the helpers the library tests share.
#include "artwork.h"
#include "error.h"
#include "libraryfiles.h"
#include "librarymodel.h"
#include "mainwindowfixture.h"
#include "trash.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

namespace qvpvr::test {

inline const QString kNews = QStringLiteral("News_0704_2004_2130_0060QV.mpg");

struct LibraryWindow : Window
{
    QString lib;  // the configured library folder
    QString dest; // another folder on the same volume
    std::shared_ptr<FolderTrash> trash = std::make_shared<FolderTrash>();

    LibraryWindow()
    {
        lib = t.path(QStringLiteral("Videos"));
        dest = t.path(QStringLiteral("Archive"));
        trash->folder = t.path(QStringLiteral("trash"));
        for (const QString &folder : {lib, dest, trash->folder})
            if (!QDir().mkpath(folder))
                qFatal("no folder %s", qPrintable(folder));
        t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\nlibpath=" + QFile::encodeName(lib) + "\n");
        t.services.trash = trash;
    }
    void put(const QString &name, const QByteArray &bytes = "video") const
    {
        writeBytes(QDir(lib).filePath(name), bytes);
    }
    bool has(const QString &name) const { return QFileInfo::exists(QDir(lib).filePath(name)); }
    // Opens the window and switches it to Library mode with the side menu.
    bool openLibrary()
    {
        if (!open())
            return false;
        clickEntry(5);
        return w->isLibraryMode();
    }
    QTreeView *library() const { return child<QTreeView>("ListLibrary"); }
    QAbstractItemModel *model() const { return library()->model(); }
    int rows() const { return model()->rowCount(); }
    QString libCell(int row, int c) const { return model()->index(row, c).data().toString(); }
    QStringList libColumn(int c) const
    {
        QStringList out;
        for (int r = 0; r < rows(); ++r)
            out << libCell(r, c);
        return out;
    }
    int rowOf(const QString &fileName) const
    {
        for (int r = 0; r < rows(); ++r)
            if (model()->index(r, 0).data(LibraryModel::FileNameRole).toString() == fileName)
                return r;
        return -1;
    }
    // The file of the selected row, "" when none.
    QString selectedFile() const
    {
        const QModelIndexList rowsSelected = library()->selectionModel()->selectedRows();
        return rowsSelected.isEmpty() ? QString() : rowsSelected.first().data(LibraryModel::FileNameRole).toString();
    }
    void select(const QString &fileName) const
    {
        const int r = rowOf(fileName);
        if (r < 0)
            qFatal("no row for %s", qPrintable(fileName));
        const QRect cell = library()->visualRect(model()->index(r, 0));
        QTest::mouseClick(library()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void clickHeader(int section) const
    {
        QHeaderView *header = library()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
    // The header that carries a sort icon and which: 1 descending, 2 ascending; -1 when none.
    QPair<int, int> headerIcon() const
    {
        for (int c = 0; c < model()->columnCount(); ++c) {
            const QVariant icon = model()->headerData(c, Qt::Horizontal, Qt::DecorationRole);
            if (icon.isValid()) {
                const QImage shown = icon.value<QIcon>().pixmap(16, 16).toImage();
                const QImage descending = artwork::sortIcon(true).pixmap(16, 16).toImage();
                return {c, shown == descending ? 1 : 2};
            }
        }
        return {-1, 0};
    }
    QString folderText() const { return child<QLineEdit>("TxtLibPath")->text(); }
    QStringList logLines() const
    {
        return QString::fromUtf8(t.readFile(QStringLiteral("qvpvrserr.log"))).remove(QLatin1Char('\r')).split('\n');
    }
    QStringList shown() const
    {
        QStringList out;
        // An input box shows its default answer and a folder chooser its start folder in brackets.
        for (const PromptRecord &r : t.prompter->shown)
            out << QStringLiteral("%1 %2: %3").arg(r.kind).arg(r.style).arg(r.text)
                       + (r.kind == QLatin1String("message") ? QString() : QStringLiteral(" [%1]").arg(r.preset));
        return out;
    }
};

} // namespace qvpvr::test
