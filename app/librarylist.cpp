// Library mode of the main window: ListLibrary over the rows the library core makes, sorting by
// header, the folder it shows (Dir1.Path), the file operations of the side menu, and the list
// following the folder while the recorder writes into it. The rules live in library/core; this
// file only shows their results and dispatches.
#include "qvpvrsched.h"

#include "artwork.h"
#include "enterkey.h"
#include "filelock.h"
#include "fileoperations.h"
#include "fittedcolumns.h"
#include "librarymodel.h"
#include "libraryrow.h"
#include "waitedwork.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <utility>

using namespace qvpvr;

namespace {

QIcon libraryIcon(int index)
{
    if (index == 1 || index == 2)
        return artwork::sortIcon(index == 1);
    return artwork::listIcon(index);
}

} // namespace

void qvpvrsched::buildLibraryList()
{
    m_libraryModel = new LibraryModel(libraryIcon, this);
    ListLibrary = new QTreeView(this);
    ListLibrary->setObjectName(QStringLiteral("ListLibrary"));
    ListLibrary->setAccessibleName(QStringLiteral("Recorded videos"));
    ListLibrary->setToolTip(QStringLiteral("Double Click or press Enter to Play Selected Video"));
    ListLibrary->setModel(m_libraryModel);
    ListLibrary->setRootIsDecorated(false);
    ListLibrary->setUniformRowHeights(true);
    ListLibrary->setSelectionMode(QAbstractItemView::SingleSelection);
    ListLibrary->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListLibrary->setAllColumnsShowFocus(true);
    ListLibrary->header()->setSortIndicatorShown(false); // the sort icon is the header's own picture
    ListLibrary->header()->setSectionsClickable(true);
    fitColumns(ListLibrary);
    ListLibrary->hide();
    connect(ListLibrary->header(), &QHeaderView::sectionClicked, this,
            m_guard(this, &qvpvrsched::ListLibrary_ColumnClick));
    // Double-click and Enter (the remote's OK key) both play the row.
    connect(ListLibrary, &QTreeView::doubleClicked, this, m_guard(this, &qvpvrsched::ListLibrary_DblClick));
    EnterKey::onEnter(ListLibrary, [this] { m_guard.run([this] { ListLibrary_DblClick(); }); });

    CmdChgPath->setToolTip(QStringLiteral("Change to different directory"));
    connect(CmdChgPath, &QPushButton::clicked, this, m_guard(this, &qvpvrsched::CmdChgPath_Click));

    // A recording the recorder starts appears without a refresh by hand; a burst of changes (a
    // copy, a rename) is one refresh.
    m_libraryChanged.setSingleShot(true);
    m_libraryChanged.setInterval(300);
    connect(&m_libraryChanged, &QTimer::timeout, this, m_guard([this] {
        if (!isLibraryMode())
            return; // the switch to Library mode lists the folder afresh
        ListLibRefresh();
        FreeDiskSpace();
    }));
    connect(&m_libraryWatch, &QFileSystemWatcher::directoryChanged, this, [this] { m_libraryChanged.start(); });

    // A recording in progress: its row follows the file's size as the recorder writes it, at most
    // once a second, and shows its last size once the recorder has closed it.
    m_growTick.setSingleShot(true);
    m_growTick.setInterval(1000);
    connect(&m_growTick, &QTimer::timeout, this, m_guard(this, &qvpvrsched::showGrownSizes));
    connect(&m_growingWatch, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        m_grown.insert(path);
        if (!m_growTick.isActive())
            m_growTick.start();
    });
}

void qvpvrsched::watchGrowingFiles()
{
    QStringList growing;
    for (int row = 0; row < m_libraryModel->rowCount(); ++row) {
        const QString path = videoPath(m_libraryModel->fileName(row));
        if (qvpvr::fileBeingWritten(path))
            growing << path;
    }
    const QStringList watched = m_growingWatch.files();
    for (const QString &path : watched)
        if (!growing.contains(path))
            m_growingWatch.removePath(path);
    for (const QString &path : std::as_const(growing))
        if (!watched.contains(path))
            m_growingWatch.addPath(path);
}

void qvpvrsched::showGrownSizes()
{
    const QSet<QString> grown = std::exchange(m_grown, {});
    for (const QString &path : grown) {
        const QFileInfo file(path);
        const int row = m_libraryModel->rowOfFile(file.fileName());
        if (row < 0 || file.absolutePath() != QFileInfo(videoPath(file.fileName())).absolutePath())
            continue; // listed no more
        m_libraryModel->setSize(row, library::sizeText(file.size()));
        if (!qvpvr::fileBeingWritten(path))
            m_growingWatch.removePath(path); // closed: this is its last size
    }
}

QString qvpvrsched::selectedLibraryFile() const
{
    const QModelIndex current = ListLibrary->currentIndex();
    if (!current.isValid() || !ListLibrary->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return QString();
    return m_libraryModel->fileName(current.row());
}

void qvpvrsched::ListLibRefresh()
{
    const QModelIndex current = ListLibrary->currentIndex();
    refreshLibrary(selectedLibraryFile(), current.isValid() ? current.row() : -1);
}

void qvpvrsched::refreshLibrary(const QString &selectFile, int fallbackRow)
{
    // File1 and TxtLibPath follow Dir1.Path; the folder box is never a tab stop.
    const QString folder = m_paths.libraryFolder;
    TxtLibPath->setText(folder);
    TxtLibPath->setFocusPolicy(Qt::NoFocus);
    const QList<library::FileEntry> files = library::listVideoFiles(folder);
    learnRecordingRate(files);
    showRecordingRoom();

    writeLog(QStringLiteral("listlibrefresh: dir.path=") + folder);
    writeLog(QStringLiteral("listlibrefresh: file1.path=") + folder);
    writeLog(QStringLiteral("listlibrefresh: stage1 completed"));
    writeLog(QStringLiteral("listlibrefresh: FC total: ") + QString::number(files.size()));

    const QLocale locale = QLocale::system();
    QList<library::LibraryRow> rows;
    QStringList names;
    rows.reserve(files.size());
    names.reserve(files.size());
    for (qsizetype fc = 0; fc < files.size(); ++fc) {
        const library::FileEntry &file = files.at(fc);
        library::LibraryRow row = library::libraryRow(int(fc) + 1, file.name, file.size, locale);
        if (!row.complete) {
            writeLog(QStringLiteral("listlibrefresh: errornext occurred fc=") + QString::number(fc));
            writeLog(QStringLiteral("listlibrefresh: last action: ") + row.lastAction);
        }
        rows.append(std::move(row));
        names.append(file.name);
    }
    {
        const QSignalBlocker quiet(ListLibrary->selectionModel());
        m_libraryModel->setRows(std::move(rows), std::move(names));
    }
    FormatLists();

    // The row the user was on stays selected; when its file went, the row that took its place.
    int row = selectFile.isEmpty() ? -1 : m_libraryModel->rowOfFile(selectFile);
    if (row < 0 && fallbackRow >= 0 && m_libraryModel->rowCount() > 0)
        row = qBound(0, fallbackRow, m_libraryModel->rowCount() - 1);
    if (row < 0 && m_libraryModel->rowCount() > 0)
        row = 0; // the list keeps one row selected once it is filled
    if (row >= 0) {
        const QModelIndex index = m_libraryModel->index(row, 0);
        ListLibrary->selectionModel()->setCurrentIndex(index,
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListLibrary->scrollTo(index);
    }
    watchLibrary();
    watchGrowingFiles();
}

void qvpvrsched::watchLibrary()
{
    const QString folder = m_paths.libraryFolder;
    const QStringList watched = m_libraryWatch.directories();
    if (watched.size() == 1 && watched.first() == folder)
        return;
    if (!watched.isEmpty())
        m_libraryWatch.removePaths(watched);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        m_libraryWatch.addPath(folder);
}

void qvpvrsched::ListLibrary_ColumnClick(int column)
{
    const QString keep = selectedLibraryFile();
    m_libraryModel->columnClick(column);
    const int row = m_libraryModel->rowOfFile(keep);
    if (row >= 0)
        ListLibrary->scrollTo(m_libraryModel->index(row, 0));
}

void qvpvrsched::ListLibrary_DblClick()
{
    // The file the preview shows goes on in the player view where the preview is.
    if (qvpvr::Player *preview = m_player2.get(); preview && !preview->url().isEmpty()
                                            && preview->url() == videoPath(selectedLibraryFile())) {
        WindowsMediaPlayer2_DoubleClick();
        return;
    }
    libstopprev_Click();
    if (m_libraryModel->rowCount() == 0)
        return;
    const QString file = selectedLibraryFile();
    if (!file.isEmpty())
        playVideo(videoPath(file)); // playerview.cpp
}

QString qvpvrsched::libraryFolder() const
{
    return m_paths.libraryFolder;
}

void qvpvrsched::setLibraryFolder(const QString &folder)
{
    // Dir1.Path: its change handler (Dir1_Change) lists the new folder. Until the program ends:
    // the settings keep the configured folder for the next start.
    const QString clean = QDir::cleanPath(folder);
    if (clean == m_paths.libraryFolder)
        return;
    m_paths.libraryFolder = clean;
    refreshLibrary(QString(), -1);
}

library::LibraryState qvpvrsched::libraryState() const
{
    library::LibraryState state{m_paths.libraryFolder, m_libraryModel->rowCount(), std::nullopt};
    const QString file = selectedLibraryFile();
    if (!file.isEmpty()) {
        const int row = m_libraryModel->rowOfFile(file);
        state.selected = library::SelectedRow{m_libraryModel->row(row).text, file};
    }
    return state;
}

QString qvpvrsched::BrowseDirectorysOnly(const QString &title, const QString &startFolder)
{
    return library::BrowseDirectorysOnly(*m_services.prompter, title, startFolder);
}

void qvpvrsched::CmdChgPath_Click()
{
    libstopprev_Click();
    const QString chosen = BrowseDirectorysOnly(QStringLiteral("Select A Directory"), m_paths.libraryFolder);
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isDir()) {
        m_services.prompter->message(QStringLiteral("The folder %1 does not exist.").arg(chosen),
                                     MsgStyle::Exclamation);
        return;
    }
    setLibraryFolder(chosen);
    ListLibRefresh(); // choosing the folder already shown refreshes as well
    ListLibrary->setFocus();
    FreeDiskSpace();
}

void qvpvrsched::LibMoveFile()
{
    WaitedWork work(this);
    const library::MoveResult moved = library::LibMoveFile(libraryState(), *m_services.prompter, work);
    if (moved.outcome != library::Outcome::Changed)
        return;
    const QString file = selectedLibraryFile();
    setLibraryFolder(moved.destination);
    refreshLibrary(file, 0); // the moved file stays the selected row
    ListLibrary->setFocus();
    FreeDiskSpace();
}

void qvpvrsched::LibDeleteFile()
{
    if (library::LibDeleteFile(libraryState(), *m_services.prompter, *m_services.trash) != library::Outcome::Changed)
        return;
    ListLibRefresh();
    FreeDiskSpace();
}

void qvpvrsched::LibRenameFile()
{
    QString renamed;
    if (library::LibRenameFile(libraryState(), *m_services.prompter, &renamed) != library::Outcome::Changed)
        return;
    const QModelIndex current = ListLibrary->currentIndex();
    refreshLibrary(renamed, current.isValid() ? current.row() : -1);
}
