// The folder manager's controls and handlers. Two folders matter: the open folder Dir1.Path, where
// new folders are made and whose Properties are shown, and the chosen folder in Text1 (the open
// folder or an entry last highlighted in Dir1), which is deleted and whose files are listed.
#include "newdir.h"
#include "named.h"
#include "remotekeys.h"

#include "artwork.h"
#include "error.h"
#include "fileoperations.h"
#include "waitedwork.h"
#include "xpbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeWidget>

#include <filesystem>
#include <system_error>

using namespace qvpvr;

namespace {

constexpr int PathRole = Qt::UserRole; // a Dir1 entry's or a Drive1 item's full path

// The tip also serves as the accessible description, so screen readers hear what hovering shows.
xpButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip)
{
    auto *b = xpButton::named(parent, name, caption);
    b->setToolTip(tip);
    b->setAccessibleDescription(tip);
    return b;
}

// Resolves a relative path against the current folder and removes "." and ".." and any trailing
// slash. For example, "/a/b/../c/" becomes "/a/c", so the path compares equal to the item paths in
// Dir1.
QString normalised(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Listing a folder needs read permission and entering it needs execute permission. A folder
// missing either is treated like a missing one.
bool canOpen(const QString &folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

// Hidden entries are left out, as everywhere the program lists a folder; names sort without
// regard to case.
QStringList entries(const QString &folder, QDir::Filters kind)
{
    return QDir(folder).entryList(kind | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// A name that would put the folder somewhere else, or that no one could type or read back.
bool isUnsafeFolderName(const QString &name)
{
    // The name is checked as typed, so leading or trailing blanks stay part of the folder name.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return true;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A file under folder that the recorder is writing now (it holds an exclusive flock on it), or "".
// Links are not followed: only what would go to the trash with the folder counts. A large folder
// takes a while: the walk ends early, throwing Stopped, once stop is set.
QString recordingInside(const QString &folder, const StopFlag &stop)
{
    // Hidden and System entries are included, so a hidden file being written still blocks the
    // delete.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The stop flag is checked before each entry, so a stop ends the walk after at most one
        // more lock test.
        if (stop)
            throw Stopped(QStringLiteral("%1 was not sent to the Recycle Bin: the look for a recording in it was "
                                         "stopped.")
                              .arg(folder));
        const QString file = it.next();
        if (library::isBeingRecorded(file))
            return file;
    }
    return QString();
}

} // namespace

NewDir::NewDir(const Services &services, QWidget *parent, LogWriter log)
    : QDialog(parent),
      m_services(services),
      m_log(std::move(log)),
      m_guard(services.prompter, [this](const QString &line) { writeLog(line); })
{
    // The widgets must exist before the connections below, and the drive list is filled before any
    // path is opened. m_path stays empty until setPath or openNearest is called.
    buildControls();
    fillDrives();

    // Every handler goes through m_guard, which is built with the Prompter and the log writer.
    connect(Drive1, &QComboBox::activated, this, m_guard(this, &NewDir::Drive1_Change));
    connect(Dir1, &QTreeWidget::itemPressed, this, m_guard(this, &NewDir::Dir1_Highlight));
    connect(Dir1, &QTreeWidget::itemDoubleClicked, this,
            m_guard([this](QTreeWidgetItem *item, int) { setPath(item->data(0, PathRole).toString()); }));
    // Enter in the folder list is handled in eventFilter instead of reaching the dialog.
    Dir1->installEventFilter(this);
    connect(xpButton1, &xpButton::Click, this, m_guard(this, &NewDir::xpButton1_Click));
    connect(xpButton2, &xpButton::Click, this, m_guard(this, &NewDir::xpButton2_Click));
    connect(xpButton3, &xpButton::Click, this, m_guard(this, &NewDir::xpButton3_Click));
    connect(Command1, &QPushButton::clicked, this, m_guard(this, &NewDir::Command1_Click));
    remotekeys::attach(this);
}

NewDir::~NewDir() = default;

void NewDir::buildControls()
{
    setObjectName(QStringLiteral("NewDir"));
    setWindowTitle(programTitle());
    setAccessibleName(programTitle());
    setModal(true);

    Drive1 = named(new QComboBox(this), "Drive1", QStringLiteral("Drive"));
    Dir1 = named(new QTreeWidget(this), "Dir1", QStringLiteral("Folders"));
    Dir1->setHeaderHidden(true);
    Dir1->setColumnCount(1);
    Dir1->setRootIsDecorated(false);
    Dir1->setItemsExpandable(false);
    Dir1->setIndentation(12);
    Dir1->setUniformRowHeights(true);
    ListView1 = named(new QListWidget(this), "ListView1", QStringLiteral("Files"));
    ListView1->setViewMode(QListView::ListMode);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    Text1 = named(new QLineEdit(this), "Text1", QStringLiteral("Chosen folder"));
    // Only the folder list chooses the folder that Delete Dir removes.
    Text1->setReadOnly(true);

    xpButton1 = button(this, "xpButton1", QStringLiteral("&Create Dir"), QStringLiteral("Create a new directory"));
    xpButton2 = button(this, "xpButton2", QStringLiteral("&Delete Dir"), QStringLiteral("Delete selected directory"));
    xpButton3 = button(this, "xpButton3", QStringLiteral("&Return"), QStringLiteral("Return to DU ZUR Ozureruza"));
    Command1 = named(new QPushButton(QStringLiteral("&Properties"), this), "Command1", QStringLiteral("Properties"));
    // With auto-default off, focusing Properties does not make it the dialog's default button, so
    // Enter does not open the properties window.
    Command1->setAutoDefault(false);

    // The folder list and drive box take the left column and the file list spans both rows on the
    // right. The chosen folder and the button row run across the full width below them.
    auto *grid = new QGridLayout(this);
    grid->addWidget(Drive1, 0, 0);
    grid->addWidget(Dir1, 1, 0);
    grid->addWidget(ListView1, 0, 1, 2, 1);
    grid->addWidget(Text1, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    for (xpButton *b : {xpButton1, xpButton2})
        b->setMinimumSize(120, 28);
    xpButton3->setMinimumSize(120, 28);
    buttons->addWidget(xpButton1);
    buttons->addWidget(xpButton2);
    buttons->addWidget(Command1);
    buttons->addStretch();
    buttons->addWidget(xpButton3);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(640, 420);

    const QList<QWidget *> order = {Drive1, Dir1, ListView1, Text1, xpButton1, xpButton2, Command1, xpButton3};
    // Chains each widget to the next, giving Tab the visual order.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void NewDir::fillDrives()
{
    Drive1->clear();
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        const QString name = volume.displayName();
        // The root path is stored as the item's data, which Drive1_Change and selectDriveOf use.
        // The label adds the volume's name in brackets only when it differs from the root.
        Drive1->addItem(name == root ? root : QStringLiteral("%1  (%2)").arg(root, name), root);
    }
}

void NewDir::selectDriveOf(const QString &folder)
{
    // rootPath is the mount point that holds folder. A volume left out of the list matches no
    // item, and the box stays as it was.
    const int index = Drive1->findData(QStorageInfo(folder).rootPath());
    if (index >= 0)
        Drive1->setCurrentIndex(index);
}

bool NewDir::setPath(const QString &folder)
{
    // An unopenable folder returns false with nothing changed.
    if (!canOpen(folder))
        return false;
    // m_path must be set first, because selectDriveOf and Dir1_Change both read it.
    m_path = normalised(folder);
    selectDriveOf(m_path);
    Dir1_Change();
    return true;
}

void NewDir::openNearest(const QString &folder)
{
    // Walks up from a folder that may be gone. For "/a/b/c" it tries "/a/b/c", "/a/b", "/a" and
    // then "/", stopping at the first that opens. The home folder is tried only when even the root
    // cannot be opened, or when folder is empty.
    QString candidate = folder.isEmpty() ? QString() : normalised(folder);
    while (!candidate.isEmpty()) {
        if (setPath(candidate))
            return;
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate)
            break;
        candidate = parent;
    }
    setPath(QDir::homePath());
}

void NewDir::refreshDir1(const QString &current)
{
    Dir1->clear();
    QStringList chain;
    // Builds the ancestors from the root down. For "/home/u" the chain is "/", "/home", "/home/u".
    // The root's path equals itself, which ends the loop.
    for (QString folder = m_path;; folder = QFileInfo(folder).path()) {
        chain.prepend(folder);
        if (QFileInfo(folder).path() == folder)
            break;
    }
    QTreeWidgetItem *parent = nullptr;
    QTreeWidgetItem *currentItem = nullptr;
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto add = [&](QTreeWidgetItem *under, const QString &folder, const QIcon &icon) {
        const QString name = QFileInfo(folder).fileName();
        auto *item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(Dir1);
        // The root has an empty fileName, so it shows its path instead.
        item->setText(0, name.isEmpty() ? folder : name);
        item->setIcon(0, icon);
        item->setData(0, PathRole, folder);
        item->setToolTip(0, folder);
        if (folder == current)
            currentItem = item;
        return item;
    };
    for (const QString &folder : std::as_const(chain))
        parent = add(parent, folder, open);
    QTreeWidgetItem *openItem = parent;
    for (const QString &name : entries(m_path, QDir::Dirs))
        add(openItem, QDir(m_path).filePath(name), closed);
    Dir1->expandAll();
    // The entry with path current stays highlighted if it still exists; otherwise the open folder
    // is highlighted.
    Dir1->setCurrentItem(currentItem ? currentItem : openItem);
    Dir1->scrollToItem(Dir1->currentItem());
}

QString NewDir::currentEntry() const
{
    const QTreeWidgetItem *item = Dir1->currentItem();
    return item ? item->data(0, PathRole).toString() : QString();
}

void NewDir::showFilesOf(const QString &folder)
{
    // File1 holds the names so that FillFileList can redraw from them.
    File1 = entries(folder, QDir::Files);
    FillFileList();
}

void NewDir::chooseCurrentEntry()
{
    const QString folder = currentEntry();
    if (folder.isEmpty())
        return;
    // Text1 is the only place the delete reads its folder from, so highlighting an entry chooses
    // it.
    Text1->setText(folder);
    showFilesOf(folder);
}

void NewDir::FillFileList()
{
    ListView1->clear();
    const QIcon icon = artwork::listIcon(artwork::FileIcon);
    for (const QString &name : std::as_const(File1))
        new QListWidgetItem(icon, name, ListView1);
    ListView1->update();
}

void NewDir::Dir1_Change()
{
    // Opening a folder resets the chosen folder to the open folder itself.
    refreshDir1(m_path);
    Text1->setText(m_path);
    showFilesOf(m_path);
}

void NewDir::Dir1_Highlight()
{
    chooseCurrentEntry();
}

void NewDir::Drive1_Change()
{
    const QString root = Drive1->currentData().toString();
    if (!setPath(root))
        selectDriveOf(m_path); // a drive that cannot be opened changes nothing
}

void NewDir::xpButton1_Click()
{
    const QString name =
        m_services.prompter->input(QStringLiteral("Enter folder name"), QStringLiteral("Create Folder"), QString());
    // The name is tested after trimming but used untrimmed.
    if (name.trimmed().isEmpty())
        return; // Cancel, or nothing typed
    if (isUnsafeFolderName(name)) {
        refuse(QStringLiteral("A folder name cannot hold \"/\" or control characters, and cannot be \".\" or "
                              "\"..\". No folder was created."));
        return;
    }
    const QString folder = QDir(m_path).filePath(name);
    const QFileInfo existing(folder);
    // isSymLink also catches a link whose target is gone, which exists() reports as absent.
    if (existing.exists() || existing.isSymLink()) {
        refuse(QStringLiteral("%1 already exists. No folder was created.").arg(folder));
        return;
    }
    std::error_code error;
    // create_directory returns false without an error when the folder appeared after the check
    // above. That case gets the "already exists" text.
    if (!std::filesystem::create_directory(std::filesystem::path(QFile::encodeName(folder).toStdString()), error)) {
        refuse(
            QStringLiteral("The folder %1 could not be created: %2")
                .arg(folder, error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("it already exists.")));
        return;
    }
    // The highlighted entry is kept across the redraw and then chosen again, so Text1 follows it
    // rather than the new folder.
    const QString current = currentEntry();
    refreshDir1(current);
    chooseCurrentEntry();
}

void NewDir::xpButton2_Click()
{
    const QString folder = Text1->text();
    if (folder.isEmpty())
        return;
    const int answer = m_services.prompter->message(QStringLiteral("Are you sure you want to send  ") + folder
                                                        + QStringLiteral("  to the Recycle Bin?"),
                                                    MsgStyle::YesNo | MsgStyle::Question, programTitle());
    if (answer != Answer::Yes)
        return;
    // The recorder would go on writing into the trash, and the recording would be lost to the user.
    QString recording;
    try {
        // The scan runs through WaitedWork with a stop flag. A stop arrives here as Stopped and is
        // reported, and nothing is deleted.
        WaitedWork work(this);
        work.run(QStringLiteral("Looking for a recording in %1...").arg(folder),
                 [&](const StopFlag &stop) { recording = recordingInside(folder, stop); });
    } catch (const Stopped &stopped) {
        refuse(stopped.message());
        return;
    }
    if (!recording.isEmpty()) {
        refuse(QStringLiteral("\"%1\" is being recorded now, so %2 cannot be sent to the Recycle Bin. Try again when "
                              "the recording has ended.")
                   .arg(QFileInfo(recording).fileName(), folder));
        return;
    }
    try {
        m_services.trash->moveToTrash(folder);
    } catch (const PlatformError &error) {
        writeLog(QStringLiteral("newdir: ") + error.message());
        refuse(error.message());
        return;
    }
    writeLog(QStringLiteral("newdir: %1 sent to the trash").arg(folder));
    // Text1 may be the open folder itself. If deleting it left m_path unopenable, the nearest
    // remaining folder above it is opened.
    if (!canOpen(m_path)) {
        // The open folder itself, or one above it, went: open what is left above it.
        openNearest(m_path);
        return;
    }
    refreshDir1(currentEntry());
    chooseCurrentEntry();
}

void NewDir::xpButton3_Click()
{
    accept();
}

void NewDir::Command1_Click()
{
    try {
        // The bus may have to start the file manager first: up to ten seconds.
        struct BusyCursor
        {
            // The cursor is restored when the try block is left, including when showProperties
            // throws.
            BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyCursor() { QApplication::restoreOverrideCursor(); }
        } busy;
        // This shows the properties of the open folder, not of the folder chosen in Text1.
        m_services.properties->showProperties(m_path);
    } catch (const PlatformError &error) {
        writeLog(QStringLiteral("newdir: ") + error.message());
        // The user sees only "Error", and the reason goes to the log.
        m_services.prompter->message(QStringLiteral("Error"), MsgStyle::Ok);
    }
}

bool NewDir::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Dir1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_guard.run([this] {
                // Enter chooses the entry; Enter on the chosen entry opens it, as a double click does.
                const QString entry = currentEntry();
                // The first Enter chooses the highlighted entry. A second Enter on the same entry
                // opens it, unless it is already the open folder. For example, Enter twice on a
                // subfolder first puts it in Text1 and then makes it m_path.
                if (!entry.isEmpty() && entry == Text1->text() && entry != m_path)
                    setPath(entry);
                else
                    Dir1_Highlight();
            });
            // The key press is consumed, so the dialog never sees this Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewDir::refuse(const QString &text) const
{
    m_services.prompter->message(text, MsgStyle::Exclamation);
}

void NewDir::writeLog(const QString &line) const
{
    // The log writer is optional, and with none given, lines are dropped.
    if (m_log)
        m_log(line);
}
