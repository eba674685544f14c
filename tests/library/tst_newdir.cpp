// The folder manager NewDir on a folder tree the test makes: what it shows on opening, choosing a
// folder with the mouse and with Enter, creating folders (cancel, refusals, failures), sending a
// folder to the trash (Yes, No, a trash that fails), Properties (a file manager that answers and
// one that does not), the drive list, and the main window's side-menu entry that opens it.
// HOME and XDG_DATA_HOME point into a temporary folder: the real trash used here is the test's.
// With QVPVR_SHOT_DIR set, it also renders the screenshot.
#include "error.h"
#include "cutcolumns.h"
#include "libraryfiles.h"
#include "newdir.h"
#include "qvpvrsched.h"
#include "remotewalk.h"
#include "testservices.h"
#include "xpbutton.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qvpvr;

namespace {

// Every move throws PlatformError with the path in its text. deleteDir expects that text shown as
// it stands after the confirm box.
class FailingTrash : public Trash
{
public:
    QString moveToTrash(const QString &path) override
    {
        throw PlatformError(QStringLiteral("%1 could not be moved to the trash: refused by the test.").arg(path));
    }
};

using test::RecorderLock;

// Records each path it is asked to show, or throws while fail is set. The properties test checks
// both outcomes.
class RecordingProperties : public PropertiesSheet
{
public:
    bool fail = false;
    QStringList shown;
    void showProperties(const QString &path) override
    {
        if (fail)
            throw PlatformError(QStringLiteral("no file manager"));
        shown << path;
    }
};

// Writes one byte. qFatal stops the whole run when a fixture cannot be made, because later checks
// would then test nothing.
void makeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        qFatal("cannot write the fixture %s", qPrintable(path));
}

void makeFolder(const QString &path)
{
    // mkpath makes the missing parents too, so "Archive/Old" creates both folders.
    if (!QDir().mkpath(path))
        qFatal("cannot make the fixture folder %s", qPrintable(path));
}

// A library folder with two visible subfolders, a hidden one, and files of every kind.
struct Tree
{
    // The prompter queues the answers and inputs the dialog will get and records every box it was
    // shown.
    test::TestServices t;
    // Shared with t.services, so the test can read shown and set fail after the dialog has used
    // it.
    std::shared_ptr<RecordingProperties> properties = std::make_shared<RecordingProperties>();
    QString videos;
    std::unique_ptr<NewDir> d;
    QStringList logLines;

    Tree()
    {
        // s_count gives each Tree a new Library-N folder under the test HOME, so a folder left by
        // an earlier test does not clash.
        videos = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("Library-%1").arg(++s_count));
        makeFolder(videos + QStringLiteral("/Archive/Old"));
        makeFolder(videos + QStringLiteral("/news"));
        makeFolder(videos + QStringLiteral("/.hidden"));
        makeFile(videos + QStringLiteral("/b.mpg"));
        makeFile(videos + QStringLiteral("/A.txt"));
        makeFile(videos + QStringLiteral("/.secret"));
        makeFile(videos + QStringLiteral("/Archive/Film_1204_2026_2000_0090QV.mpg"));
        t.services.properties = properties;
    }
    // Removes the whole tree, including any folder a test created in it.
    ~Tree() { QDir(videos).removeRecursively(); }

    bool open()
    {
        // The log callback collects the dialog's log lines into logLines for the Properties
        // failure row.
        d = std::make_unique<NewDir>(t.services, nullptr, [this](const QString &line) { logLines << line; });
        d->openNearest(videos);
        d->show();
        d->activateWindow();
        // Waiting for exposure and activation makes sure the mouse and key events that follow
        // reach the dialog. A false result fails the caller's QVERIFY.
        return QTest::qWaitForWindowExposed(d.get()) && QTest::qWaitForWindowActive(d.get());
    }
    QString in(const QString &name) const { return QDir(videos).filePath(name); }
    // Matches on the full path stored in UserRole, not the shown text. Returns nullptr when Dir1
    // does not show that folder.
    QTreeWidgetItem *entry(const QString &folder) const
    {
        for (QTreeWidgetItemIterator it(d->Dir1); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == folder)
                return *it;
        }
        return nullptr;
    }
    // The folders Dir1 lists under the open folder, top to bottom.
    QStringList subfolders() const
    {
        // Uses the item of path(), the open folder, not the chosen one. If it is absent, the list
        // is empty.
        QTreeWidgetItem *open = entry(d->path());
        QStringList names;
        for (int i = 0; open && i < open->childCount(); ++i)
            names << open->child(i)->text(0);
        return names;
    }
    QStringList files() const
    {
        QStringList names;
        for (int i = 0; i < d->ListView1->count(); ++i)
            names << d->ListView1->item(i)->text();
        return names;
    }
    void press(const QString &folder) const
    {
        QTreeWidgetItem *item = entry(folder);
        // QVERIFY2 in this void helper only returns from press. The calling test goes on.
        QVERIFY2(item, qPrintable(folder));
        QTest::mousePress(d->Dir1->viewport(), Qt::LeftButton, {}, d->Dir1->visualItemRect(item).center());
        QTest::mouseRelease(d->Dir1->viewport(), Qt::LeftButton, {}, d->Dir1->visualItemRect(item).center());
    }
    // "style|title|text" of every message box so far.
    QStringList messages() const
    {
        QStringList out;
        // Only prompts of kind "message" count. Input boxes and confirm boxes of other kinds are
        // left out.
        for (const test::PromptRecord &r : t.prompter->shown)
            if (r.kind == QLatin1String("message"))
                out << QStringLiteral("%1|%2|%3").arg(r.style).arg(r.title, r.text);
        return out;
    }
    static inline int s_count = 0;
};

QString trashed(const QString &name)
{
    // This is the freedesktop trash under XDG_DATA_HOME, where a trashed folder keeps its name.
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash/files/") + name);
}

} // namespace

class TestNewDir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void opensOnTheFolder();
    void controlsAreNamed();
    void aFolderThatIsGoneOpensTheOneAbove();
    void choosingAFolder();
    void enterChoosesThenOpens();
    void createDir_data();
    void createDir();
    void createDirThatTheFileSystemRefuses();
    void deleteDir_data();
    void deleteDir();
    void deleteTheOpenFolder();
    void properties_data();
    void properties();
    void drives();
    void sideMenuOpensItOnTheLibraryFolder();
    void screenshot();

private:
    // Lives for the whole run, because HOME and XDG_DATA_HOME point into it.
    QTemporaryDir m_home;
    // It is a private member, not a slot, so QtTest does not run it as a test.
    void remoteReachesEveryControl();
};

void TestNewDir::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Nothing may land in the machine's own trash or settings.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    // Checks that QStandardPaths really picked up the new XDG_DATA_HOME before any trash is used.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
             m_home.filePath(QStringLiteral("data")));
    // sideMenuOpensItOnTheLibraryFolder expects this folder as the library path.
    makeFolder(m_home.filePath(QStringLiteral("Videos")));
}

void TestNewDir::opensOnTheFolder()
{
    Tree f;
    QVERIFY(f.open());
    QCOMPARE(f.d->path(), f.videos);
    QCOMPARE(f.d->Text1->text(), f.videos);
    QCOMPARE(f.d->windowTitle(), QStringLiteral("DU ZUR Ozureruza"));
    // The chain from the root down to the open folder, then its visible subfolders without regard to case.
    QCOMPARE(f.d->Dir1->topLevelItem(0)->text(0), QStringLiteral("/"));
    QCOMPARE(f.d->Dir1->currentItem(), f.entry(f.videos));
    // ".hidden" is missing, and "Archive" sorts before "news".
    QCOMPARE(f.subfolders(), (QStringList{"Archive", "news"}));
    // ".secret" is not listed. File1 holds the same names as the visible list.
    QCOMPARE(f.files(), (QStringList{"A.txt", "b.mpg"}));
    QCOMPARE(f.d->File1, f.files());
    for (int i = 0; i < f.d->ListView1->count(); ++i)
        QVERIFY(!f.d->ListView1->item(i)->icon().isNull());
    // Opening shows no box of any kind.
    QVERIFY(f.t.prompter->shown.isEmpty());
}

void TestNewDir::controlsAreNamed()
{
    Tree f;
    QVERIFY(f.open());
    const QList<QPair<QWidget *, QString>> named = {{f.d->Drive1, "Drive1"},       {f.d->Dir1, "Dir1"},
                                                    {f.d->ListView1, "ListView1"}, {f.d->Text1, "Text1"},
                                                    {f.d->xpButton1, "xpButton1"}, {f.d->xpButton2, "xpButton2"},
                                                    {f.d->xpButton3, "xpButton3"}, {f.d->Command1, "Command1"}};
    // Every control needs both its object name and a non-empty accessible name.
    for (const auto &[widget, name] : named) {
        QCOMPARE(widget->objectName(), name);
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(name));
    }
    QCOMPARE(f.d->objectName(), QStringLiteral("NewDir"));
    QCOMPARE(f.d->xpButton1->Caption(), QStringLiteral("&Create Dir"));
    QCOMPARE(f.d->xpButton1->toolTip(), QStringLiteral("Create a new directory"));
    QCOMPARE(f.d->xpButton2->Caption(), QStringLiteral("&Delete Dir"));
    QCOMPARE(f.d->xpButton2->toolTip(), QStringLiteral("Delete selected directory"));
    QCOMPARE(f.d->xpButton3->Caption(), QStringLiteral("&Return"));
    QCOMPARE(f.d->xpButton3->toolTip(), QStringLiteral("Return to DU ZUR Ozureruza"));
    QCOMPARE(f.d->Command1->text(), QStringLiteral("&Properties"));
    // The accessible name is the caption without its "&".
    QCOMPARE(f.d->xpButton2->accessibleName(), QStringLiteral("Delete Dir"));
}

void TestNewDir::aFolderThatIsGoneOpensTheOneAbove()
{
    Tree f;
    // The dialog is built without being shown. openNearest climbs from "gone/deeper" past "gone"
    // to the nearest folder that exists.
    f.d = std::make_unique<NewDir>(f.t.services);
    f.d->openNearest(f.in(QStringLiteral("gone/deeper")));
    QCOMPARE(f.d->path(), f.videos);
    // setPath refuses a file and leaves the open folder as it was.
    QVERIFY(!f.d->setPath(f.in(QStringLiteral("b.mpg")))); // a file is no folder
    QCOMPARE(f.d->path(), f.videos);
}

void TestNewDir::choosingAFolder()
{
    Tree f;
    QVERIFY(f.open());
    // A single press only chooses the folder: Text1 and the file list follow it, while path()
    // stays.
    f.press(f.in(QStringLiteral("Archive")));
    QCOMPARE(f.d->Text1->text(), f.in(QStringLiteral("Archive")));
    QCOMPARE(f.files(), QStringList{"Film_1204_2026_2000_0090QV.mpg"});
    QCOMPARE(f.d->path(), f.videos); // only chosen, not opened

    // A double click opens it.
    QTreeWidgetItem *archive = f.entry(f.in(QStringLiteral("Archive")));
    // A double click opens the folder, so Dir1 now lists Archive's subfolders.
    QTest::mouseDClick(f.d->Dir1->viewport(), Qt::LeftButton, {}, f.d->Dir1->visualItemRect(archive).center());
    QCOMPARE(f.d->path(), f.in(QStringLiteral("Archive")));
    QCOMPARE(f.subfolders(), QStringList{"Old"});

    // An entry above the open folder is chosen the same way.
    f.press(f.videos);
    QCOMPARE(f.d->Text1->text(), f.videos);
    QCOMPARE(f.files(), (QStringList{"A.txt", "b.mpg"}));
}

void TestNewDir::enterChoosesThenOpens()
{
    Tree f;
    QVERIFY(f.open());
    f.d->Dir1->setFocus();
    // The first Return chooses the current item; "news" is empty, so the file list is empty. The
    // second Return opens it.
    f.d->Dir1->setCurrentItem(f.entry(f.in(QStringLiteral("news"))));
    QTest::keyClick(f.d->Dir1, Qt::Key_Return);
    QCOMPARE(f.d->Text1->text(), f.in(QStringLiteral("news")));
    QCOMPARE(f.files(), QStringList());
    QCOMPARE(f.d->path(), f.videos);
    QTest::keyClick(f.d->Dir1, Qt::Key_Return);
    QCOMPARE(f.d->path(), f.in(QStringLiteral("news")));
    QCOMPARE(f.d->Text1->text(), f.in(QStringLiteral("news")));
}

void TestNewDir::createDir_data()
{
    QTest::addColumn<QStringList>("answers"); // input box answers; none = Cancel
    QTest::addColumn<QString>("created");     // the folder that must exist afterwards, "" = none
    QTest::addColumn<QString>("message");     // a part of the one message shown, "" = no message

    // Empty and all-blank answers behave like Cancel, with no folder and no message. Names with
    // "/", control characters, "." or ".." are refused with one message.
    QTest::newRow("a name") << QStringList{"New Shows"} << "New Shows"
                            << "";
    QTest::newRow("cancel") << QStringList{} << ""
                            << "";
    QTest::newRow("empty") << QStringList{""} << ""
                           << "";
    QTest::newRow("blanks") << QStringList{"   "} << ""
                            << "";
    QTest::newRow("slash") << QStringList{"a/b"} << ""
                           << "cannot hold \"/\" or control characters";
    QTest::newRow("up") << QStringList{"../Escaped"} << ""
                        << "cannot hold \"/\"";
    QTest::newRow("dot dot") << QStringList{".."} << ""
                             << "cannot be \".\" or \"..\"";
    QTest::newRow("tab") << QStringList{"tab\tname"} << ""
                         << "control characters";
    QTest::newRow("newline") << QStringList{"two\nlines"} << ""
                             << "control characters";
    QTest::newRow("folder exists") << QStringList{"Archive"} << ""
                                   << "Archive already exists. No folder was created.";
    QTest::newRow("file exists") << QStringList{"b.mpg"} << ""
                                 << "b.mpg already exists.";
}

void TestNewDir::createDir()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, created);
    QFETCH(QString, message);
    Tree f;
    QVERIFY(f.open());
    // Made in the open folder even while a subfolder is chosen.
    f.press(f.in(QStringLiteral("Archive")));
    // Hidden entries are included, so a stray hidden creation would also show up as a difference.
    const QStringList before = QDir(f.videos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList archiveBefore =
        QDir(f.in(QStringLiteral("Archive"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &a : answers)
        f.t.prompter->inputs.enqueue(a);

    // accessiblePress works the button without a mouse.
    f.d->xpButton1->accessiblePress();

    // The input box comes first in every row, cancelled or not.
    QCOMPARE(f.t.prompter->shown.first().kind, QStringLiteral("input"));
    QCOMPARE(f.t.prompter->shown.first().text, QStringLiteral("Enter folder name"));
    QCOMPARE(f.t.prompter->shown.first().title, QStringLiteral("Create Folder"));
    const QStringList messages = f.messages();
    if (message.isEmpty()) {
        QCOMPARE(messages, QStringList());
    } else {
        QCOMPARE(messages.size(), 1);
        // All refusals share one style and an empty title, so the text after "||" is the message
        // itself.
        QVERIFY2(messages.first().startsWith(QStringLiteral("48||")), qPrintable(messages.first()));
        QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
    }
    QStringList after = QDir(f.videos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(QDir(f.in(QStringLiteral("Archive"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), archiveBefore);
    // The "../Escaped" answer must not create anything beside the library folder.
    QVERIFY(!QFileInfo::exists(QDir(f.videos).filePath(QStringLiteral("../Escaped"))));
    if (created.isEmpty()) {
        QCOMPARE(after, before);
        QCOMPARE(f.d->Text1->text(), f.in(QStringLiteral("Archive")));
    } else {
        // After taking out the one new name, the rest must match: exactly one entry was added.
        after.removeOne(created);
        QCOMPARE(after, before);
        QVERIFY(QFileInfo(f.in(created)).isDir());
        QVERIFY(f.subfolders().contains(created));
        QCOMPARE(f.d->path(), f.videos);
        QCOMPARE(f.d->Text1->text(), f.in(QStringLiteral("Archive"))); // the chosen entry stays chosen
    }
}

void TestNewDir::createDirThatTheFileSystemRefuses()
{
    Tree f;
    const QString locked = f.in(QStringLiteral("Locked"));
    makeFolder(locked);
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    if (QFileInfo(locked).isWritable())
        QSKIP("this user may write into a read-only folder (root)");
    QVERIFY(f.open());
    QVERIFY(f.d->setPath(locked));
    f.t.prompter->inputs.enqueue(QStringLiteral("Inside"));
    f.d->xpButton1->accessiblePress();
    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().contains(QStringLiteral("could not be created")), qPrintable(f.messages().first()));
    QVERIFY(!QFileInfo::exists(QDir(locked).filePath(QStringLiteral("Inside"))));
    // Gives write permission back so Tree's destructor can remove the folder.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestNewDir::deleteDir_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("trashFails");
    QTest::addColumn<bool>("recording"); // the recorder writes into a file in a subfolder of it
    QTest::addColumn<bool>("gone");

    QTest::newRow("yes") << int(Answer::Yes) << false << false << true;
    QTest::newRow("no") << int(Answer::No) << false << false << false;
    QTest::newRow("yes, the trash fails") << int(Answer::Yes) << true << false << false;
    QTest::newRow("yes, a recording is being written inside") << int(Answer::Yes) << false << true << false;
}

void TestNewDir::deleteDir()
{
    QFETCH(int, answer);
    QFETCH(bool, trashFails);
    QFETCH(bool, recording);
    QFETCH(bool, gone);
    Tree f;
    if (trashFails)
        f.t.services.trash = std::make_shared<FailingTrash>();
    QVERIFY(f.open());
    const QString archive = f.in(QStringLiteral("Archive"));
    const QString film = archive + QStringLiteral("/Film_1204_2026_2000_0090QV.mpg");
    f.press(archive);
    // This answer goes to the confirm box that follows.
    f.t.prompter->answers.enqueue(answer);
    const QString writing = archive + QStringLiteral("/Old/Late_1204_2026_2300_0060QV.mpg");
    std::unique_ptr<RecorderLock> recorder;
    if (recording) {
        // The locked file sits two levels down, in Archive/Old, so the check must look through
        // subfolders.
        makeFile(writing);
        recorder = std::make_unique<RecorderLock>(writing);
    }

    f.d->xpButton2->accessiblePress();

    // The confirm box always comes first, even when the trash or the recording refuses afterwards.
    QStringList expected{
        QStringLiteral("36|DU ZUR Ozureruza|Are you sure you want to send  %1  to the Recycle Bin?").arg(archive)};
    if (trashFails)
        expected << QStringLiteral("48||%1 could not be moved to the trash: refused by the test.").arg(archive);
    if (recording)
        expected << QStringLiteral("48||\"Late_1204_2026_2300_0060QV.mpg\" is being recorded now, so %1 cannot be sent "
                                   "to the Recycle Bin. Try again when the recording has ended.")
                        .arg(archive);
    QCOMPARE(f.messages(), expected);
    // The path stays on the library folder whether or not Archive went.
    QCOMPARE(QFileInfo::exists(film), !gone);
    QCOMPARE(f.subfolders().contains(QStringLiteral("Archive")), !gone);
    QCOMPARE(f.d->path(), f.videos);
    if (gone) {
        const QString inTrash = trashed(QStringLiteral("Archive"));
        QVERIFY2(QFileInfo::exists(inTrash + QStringLiteral("/Film_1204_2026_2000_0090QV.mpg")), qPrintable(inTrash));
        // Once Archive is gone, the choice falls back to the open folder and its files.
        QCOMPARE(f.d->Text1->text(), f.videos);
        QCOMPARE(f.files(), (QStringList{"A.txt", "b.mpg"}));
        // Empties the trash, including the .trashinfo record. The rows that follow check that no
        // "Archive" is in it.
        QVERIFY(QDir(trashed(QStringLiteral("Archive"))).removeRecursively());
        QVERIFY(QFile::remove(
            QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash/info/Archive.trashinfo"))));
    } else {
        QCOMPARE(f.d->Text1->text(), archive);
        QVERIFY(!QFileInfo::exists(trashed(QStringLiteral("Archive"))));
    }
}

void TestNewDir::deleteTheOpenFolder()
{
    Tree f;
    QVERIFY(f.open());
    const QString news = f.in(QStringLiteral("news"));
    // The open folder itself is chosen, so deleting it leaves the dialog on a folder that no
    // longer exists.
    QVERIFY(f.d->setPath(news));
    QCOMPARE(f.d->Text1->text(), news);
    f.t.prompter->answers.enqueue(Answer::Yes);
    f.d->xpButton2->accessiblePress();
    QVERIFY(!QFileInfo::exists(news));
    // What is left above it opens.
    QCOMPARE(f.d->path(), f.videos);
    QCOMPARE(f.d->Text1->text(), f.videos);
    QCOMPARE(f.subfolders(), QStringList{"Archive"});
    QVERIFY(QDir(trashed(QStringLiteral("news"))).removeRecursively());
}

void TestNewDir::properties_data()
{
    QTest::addColumn<bool>("fail");
    QTest::newRow("a file manager answers") << false;
    QTest::newRow("none answers") << true;
}

void TestNewDir::properties()
{
    QFETCH(bool, fail);
    Tree f;
    f.properties->fail = fail;
    QVERIFY(f.open());
    // Properties acts on the open folder, not on the chosen one.
    f.press(f.in(QStringLiteral("Archive"))); // the open folder's Properties, not the chosen one's
    QTest::mouseClick(f.d->Command1, Qt::LeftButton);
    if (fail) {
        // A failure shows one plain "Error" box with an empty title. The exception text goes to
        // the log with a "newdir: " prefix.
        QCOMPARE(f.messages(), QStringList{"0||Error"});
        QCOMPARE(f.properties->shown, QStringList());
        QCOMPARE(f.logLines, QStringList{"newdir: no file manager"});
    } else {
        QCOMPARE(f.messages(), QStringList());
        QCOMPARE(f.properties->shown, QStringList{f.videos});
    }
}

void TestNewDir::drives()
{
    Tree f;
    QVERIFY(f.open());
    // Drive1's item data holds volume root paths, and the open folder's volume must be the current
    // one.
    const QString root = QStorageInfo(f.videos).rootPath();
    const int index = f.d->Drive1->findData(root);
    QVERIFY2(index >= 0, qPrintable(root));
    QCOMPARE(f.d->Drive1->currentIndex(), index); // the open folder's volume

    // A drive that cannot be opened changes nothing and says nothing.
    f.d->Drive1->addItem(QStringLiteral("/media/no-disc"), m_home.filePath(QStringLiteral("no-disc")));
    f.d->Drive1->setCurrentIndex(f.d->Drive1->count() - 1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices. So the test
    // emits it to reach the dialog's handler.
    Q_EMIT f.d->Drive1->activated(f.d->Drive1->count() - 1);
    QCOMPARE(f.d->path(), f.videos);
    // The selection goes back to the volume that is still open.
    QCOMPARE(f.d->Drive1->currentIndex(), index);
    QVERIFY(f.t.prompter->shown.isEmpty());

    f.d->Drive1->setCurrentIndex(index);
    Q_EMIT f.d->Drive1->activated(index);
    QCOMPARE(f.d->path(), QDir::cleanPath(root));
    QCOMPARE(f.d->Text1->text(), f.d->path());
    // At the root, the chain above the open folder is just one item.
    QCOMPARE(f.d->Dir1->topLevelItemCount(), 1);
}

void TestNewDir::sideMenuOpensItOnTheLibraryFolder()
{
    test::TestServices t;
    auto properties = std::make_shared<RecordingProperties>();
    t.services.properties = properties;
    // A minimal settings file lets load() succeed.
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n");
    const QString library = m_home.filePath(QStringLiteral("Videos"));
    qvpvrsched w(t.services);
    QVERIFY(w.load());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *menu = w.findChild<QListWidget *>(QStringLiteral("ListView2"));
    // Entries are numbered from 1, as on screen.
    const auto clickEntry = [menu](int entry) {
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(menu->item(entry - 1)).center());
    };
    // Library mode fills TxtLibPath with the Videos folder made in initTestCase.
    clickEntry(5); // to Library mode
    QVERIFY(w.isLibraryMode());
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("TxtLibPath"))->text(), library);

    const auto fills = [&] {
        // Each listing of the library writes one "listlibrefresh: dir.path=" line to the log, so
        // the count shows how often it was filled.
        return QString::fromUtf8(t.readFile(QStringLiteral("qvpvrserr.log")))
            .count(QStringLiteral("listlibrefresh: dir.path="));
    };
    QString openedOn, chosen;
    bool modal = false;
    qsizetype fillsWhileOpen = -1;
    QTimer poll;
    poll.setInterval(20);
    // The dialog is modal, so clickEntry(1) does not return until it closes. The timer fires
    // inside the dialog's own event loop, records its state, makes a folder, then presses Return.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<NewDir *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        fillsWhileOpen = fills();
        openedOn = dialog->path();
        chosen = dialog->Text1->text();
        modal = dialog->isModal() && dialog->parentWidget() == &w;
        // A folder made here does not change the library folder.
        t.prompter->inputs.enqueue(QStringLiteral("Made Here"));
        dialog->xpButton1->accessiblePress();
        dialog->xpButton3->accessiblePress();
    });
    poll.start();
    clickEntry(1);
    // A stopped timer shows that the dialog was found before clickEntry returned.
    QVERIFY(!poll.isActive());
    QVERIFY(fillsWhileOpen >= 0);
    // The library must be listed again after Return, not only before.
    QVERIFY(fills() > fillsWhileOpen); // the library is listed again after the return
    QCOMPARE(openedOn, library);
    QCOMPARE(chosen, library);
    QVERIFY(modal);
    // The folder was made in the library folder, yet TxtLibPath is unchanged.
    QVERIFY(QFileInfo(QDir(library).filePath(QStringLiteral("Made Here"))).isDir());
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("TxtLibPath"))->text(), library);
    // After Return, no NewDir is left as a child of the window.
    QVERIFY(!w.findChild<NewDir *>()); // unloaded after the return
    QVERIFY(QDir(QDir(library).filePath(QStringLiteral("Made Here"))).removeRecursively());
}

void TestNewDir::screenshot()
{
    const QString folder = qEnvironmentVariable("QVPVR_SHOT_DIR");
    Tree f;
    // These files and the "Series" folder give the picture recordings, a plain video and more than
    // one subfolder.
    for (const char *name : {"Evening_News_1204_2026_1900_0030QV.mpg", "Film_Classics_1205_2026_2015_0110QV.mpg",
                             "holiday.avi", "Nature_Hour_1206_2026_2100_0060QV.mpg"})
        makeFile(f.in(QLatin1String(name)));
    makeFolder(f.in(QStringLiteral("Series")));
    QVERIFY(f.open());
    f.d->resize(640, 420);
    f.d->Dir1->setFocus();
    // An empty list means no list text is cut short at this size.
    QCOMPARE(test::cutColumnTexts(f.d.get()), QStringList()); // every list text whole, at scale 1
    // The picture is saved only when QVPVR_SHOT_DIR is set; otherwise the test only checks the
    // texts.
    if (!folder.isEmpty())
        QVERIFY(f.d->grab().save(QDir(folder).filePath(QStringLiteral("folder-manager.png"))));
}

void TestNewDir::remoteReachesEveryControl()
{
    Tree tree;
    QVERIFY(tree.open());
    // Passes when remoteTraps reports nothing for the opened dialog.
    QCOMPARE(qvpvr::test::remoteTraps(tree.d.get()), QStringList());
}

QTEST_MAIN(TestNewDir)
#include "tst_newdir.moc"
