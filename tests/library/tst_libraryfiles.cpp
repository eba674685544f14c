// The library's file operations without a window: every answer, cancel, refusal and failure of
// move, delete and rename, with the prompts they show, on a folder of prepared files. Nothing may
// be lost or overwritten on any path. The desktop trash runs against a trash in a temporary home.
#include "error.h"
#include "fileoperations.h"
#include "libraryfiles.h"
#include "testservices.h"
#include "trash.h"

#include <QStorageInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace qvpvr;
using namespace qvpvr::library;

namespace {

const QString kRecording = QStringLiteral("News_0704_2004_2130_0060QV.mpg");
const QByteArray kContent = "a recording's bytes";

using test::FolderTrash;
using test::RecorderLock;

// Each test builds its own Fixture, so every case starts from a fresh temporary folder holding
// lib, dest and trash, with the recording and movie.avi in lib. dir is declared first, so it
// exists before the constructor body uses it and is destroyed after the other members.
struct Fixture
{
    // Owns the whole tree: when the Fixture goes out of scope, every file the test made is removed
    // with it.
    QTemporaryDir dir;
    // Answers and inputs are taken from its queues in order, and every prompt it is asked to show
    // is recorded in shown for comparison.
    test::ScriptedPrompter prompter;
    WorkHere work;
    FolderTrash trash;
    QString lib, dest;

    // Any failure here ends the whole run through qFatal, because no case can be judged without
    // its folders and prepared files.
    Fixture()
    {
        if (!dir.isValid())
            qFatal("no temporary folder");
        lib = dir.filePath(QStringLiteral("lib"));
        dest = dir.filePath(QStringLiteral("dest"));
        // The scripted trash moves files into this folder, which lies inside dir, so nothing
        // leaves the temporary tree.
        trash.folder = dir.filePath(QStringLiteral("trash"));
        for (const QString &f : {lib, dest, trash.folder})
            if (!QDir().mkpath(f))
                qFatal("no folder");
        // The recording's name is the one most cases select; movie.avi serves the rename cases for
        // a file outside the recording pattern.
        write(QDir(lib).filePath(kRecording), kContent);
        write(QDir(lib).filePath(QStringLiteral("movie.avi")), "movie");
    }
    static void write(const QString &path, const QByteArray &bytes) { test::writeBytes(path, bytes); }
    static QByteArray read(const QString &path) { return test::readBytes(path); }
    // Builds the library view a command would see: the folder, a row count, and a selected row
    // only when selected is true. For example, state(2, true, "News", kRecording) means two rows
    // with the News row selected.
    LibraryState state(int rows, bool selected, const QString &text, const QString &fileName) const
    {
        LibraryState s{lib, rows, std::nullopt};
        if (selected)
            s.selected = SelectedRow{text, fileName};
        return s;
    }
    // Flattens each recorded prompt to "kind style: text", the same form the data tables use, so a
    // whole sequence of prompts compares as one list.
    QStringList shown() const
    {
        QStringList out;
        for (const test::PromptRecord &r : prompter.shown)
            out << QStringLiteral("%1 %2: %3").arg(r.kind).arg(r.style).arg(r.text);
        return out;
    }
};

// Two paths lie on one file system when stat reports the same device for both. If either stat
// fails, the answer is false.
bool sameVolume(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev;
}

// The prompt is compared character for character, so the two spaces before the quoted name must
// stay.
const QString kMoveAsk = QStringLiteral("message 36: Are you sure you want to move  \"%1\" ?").arg(kRecording);
const QString kBrowse = QStringLiteral("folder 0: Select A Directory");

} // namespace

class TestLibraryFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void move_data();
    void move();
    void moveToAnotherVolume();
    void moveIntoReadOnlyFolder();
    void moveToSameFolder();
    void deleteToTrash_data();
    void deleteToTrash();
    void rename_data();
    void rename();
    void names_data();
    void names();
    void desktopTrash();
    void desktopTrashWithoutDataFolder();
    void desktopTrashOfMissingFile();
};

// One row per path through the move command: the queued answers and chosen folder drive the
// prompts, setup prepares a clash or a lock, and shown lists every prompt expected, in order, with
// temporary paths masked.
void TestLibraryFiles::move_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("folder"); // "" cancels; "dest" and "missing" are the test's folders
    QTest::addColumn<QString>("setup");  // "exists": the destination holds the name; "recording": locked
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("shown");

    const QList<int> yes{Answer::Yes};
    // With no rows the command only explains itself and asks nothing.
    QTest::newRow("no rows") << 0 << false << yes << "dest" << "" << false
                             << QStringList{"message 48: You have no Recording to move"};
    // Rows but no selection: the command returns with no prompt at all.
    QTest::newRow("rows, none selected") << 3 << false << yes << "dest" << "" << false << QStringList{};
    QTest::newRow("answered No") << 2 << true << QList<int>{Answer::No} << "dest" << "" << false << QStringList{kMoveAsk};
    // An empty folder choice stands for a cancelled chooser; both prompts appear, yet nothing
    // moves.
    QTest::newRow("folder chooser cancelled") << 2 << true << yes << "" << "" << false << QStringList{kMoveAsk, kBrowse};
    QTest::newRow("moved") << 2 << true << yes << "dest" << "" << true << QStringList{kMoveAsk, kBrowse};
    // A file of the same name in the destination must survive untouched, and the source must stay
    // in lib.
    QTest::newRow("name taken in the destination")
        << 2 << true << yes << "dest" << "exists" << false
        << QStringList{kMoveAsk, kBrowse, "message 48: A file named \"" + kRecording + "\" is already in <dest>. The file was not moved."};
    QTest::newRow("destination gone") << 2 << true << yes << "missing" << "" << false
                                      << QStringList{kMoveAsk, kBrowse,
                                                     "message 48: The folder <missing> does not exist. The file was not moved."};
    QTest::newRow("being recorded") << 2 << true << yes << "dest" << "recording" << false
                                    << QStringList{kMoveAsk, kBrowse,
                                                   "message 48: \"" + kRecording
                                                       + "\" is being recorded now and cannot be moved. Try again when "
                                                         "the recording has ended."};
}

// Checks the outcome, the reported destination, the exact prompt sequence, and where the bytes
// ended up, so a path that lost or overwrote a file fails here.
void TestLibraryFiles::move()
{
    QFETCH(int, rows);
    QFETCH(bool, selected);
    QFETCH(QList<int>, answers);
    QFETCH(QString, folder);
    QFETCH(QString, setup);
    QFETCH(bool, moved);
    QFETCH(QStringList, shown);

    Fixture f;
    // The chosen folder is given as a full path inside the temporary folder; "missing" is never
    // created, so it names a folder that does not exist.
    const QString chosen = folder.isEmpty() ? QString() : f.dir.filePath(folder);
    for (int a : answers)
        f.prompter.answers.enqueue(a);
    // The input is queued even in rows that end before the chooser, where it simply stays unused.
    f.prompter.inputs.enqueue(chosen);
    const QString source = QDir(f.lib).filePath(kRecording);
    const QString target = QDir(f.dest).filePath(kRecording);
    if (setup == QLatin1String("exists"))
        Fixture::write(target, "already there");
    // The lock lives until the end of the function, so it is held throughout the call to
    // LibMoveFile.
    std::optional<RecorderLock> lock;
    if (setup == QLatin1String("recording"))
        lock.emplace(source);

    const MoveResult r = LibMoveFile(f.state(rows, selected, QStringLiteral("News"), kRecording), f.prompter, f.work);

    QCOMPARE(r.outcome, moved ? Outcome::Changed : Outcome::NoAction);
    QCOMPARE(r.destination, moved ? f.dest : QString());
    // Temporary paths differ on each run, so they are masked before comparing. dest is replaced
    // first; in the "dest" rows chosen equals f.dest and is already gone, while for "missing"
    // chosen is dir/missing and becomes <missing>. When the chooser was cancelled, chosen is
    // empty, so a text the prompts do not hold is searched for and nothing is masked.
    QCOMPARE(f.shown().join(u'\n').replace(f.dest, "<dest>").replace(chosen.isEmpty() ? "\x01" : chosen, "<missing>"),
             shown.join(u'\n'));
    // Whichever place the file should be in, its bytes must be the original ones.
    QCOMPARE(Fixture::read(moved ? target : source), kContent);
    QCOMPARE(QFileInfo::exists(source), !moved);
    if (setup == QLatin1String("exists"))
        QCOMPARE(Fixture::read(target), QByteArray("already there"));
}

// Exercises moveFile across file systems, where a plain rename is not possible: the file must
// arrive with its content and modification time, and the source must be removed.
void TestLibraryFiles::moveToAnotherVolume()
{
    Fixture f;
    // /dev/shm is used because it is often a separate memory file system; when it is not, the case
    // is skipped instead of silently testing a same-volume move.
    QTemporaryDir other(QStringLiteral("/dev/shm/qvpvr-XXXXXX"));
    if (!other.isValid() || sameVolume(other.path(), f.lib))
        QSKIP("/dev/shm is not another file system here, so a move across volumes cannot be made");
    const QString source = QDir(f.lib).filePath(kRecording);
    const QDateTime modified = QFileInfo(source).lastModified();

    QCOMPARE(moveFile(source, other.path()), QDir(other.path()).filePath(kRecording));
    QVERIFY(!QFileInfo::exists(source));
    QCOMPARE(Fixture::read(QDir(other.path()).filePath(kRecording)), kContent);
    // The copy must keep the source's modification time, not take the time of the copy.
    QCOMPARE(QFileInfo(QDir(other.path()).filePath(kRecording)).lastModified(), modified);

    // Stopped by the user: nothing over there, the original where it was.
    const QString there = QDir(other.path()).filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(there));
    // The first move removed the source, so a new one is written for the next case.
    Fixture::write(QDir(f.lib).filePath(kRecording), "third");
    // The flag is set before the call, so moveFile must notice it and throw Stopped, leaving the
    // sub folder empty and the source as it was.
    const StopFlag stop{true};
    QVERIFY_THROWS_EXCEPTION(Stopped, moveFile(QDir(f.lib).filePath(kRecording), there, &stop));
    QCOMPARE(Fixture::read(QDir(f.lib).filePath(kRecording)), QByteArray("third"));
    QVERIFY(QDir(there).isEmpty());

    // A name taken over there: refused before a byte is copied, both files kept.
    Fixture::write(QDir(f.lib).filePath(kRecording), "second");
    QVERIFY_THROWS_EXCEPTION(PlatformError, moveFile(QDir(f.lib).filePath(kRecording), other.path()));
    QCOMPARE(Fixture::read(QDir(f.lib).filePath(kRecording)), QByteArray("second"));
    QCOMPARE(Fixture::read(QDir(other.path()).filePath(kRecording)), kContent);
}

// The move must fail with PlatformError when the destination folder cannot be written, keeping the
// source and leaving the folder empty.
void TestLibraryFiles::moveIntoReadOnlyFolder()
{
    Fixture f;
    QTemporaryDir other(QStringLiteral("/dev/shm/qvpvr-XXXXXX"));
    QVERIFY(other.isValid());
    Fixture::write(QDir(f.lib).filePath(kRecording), "second");
    // A folder that refuses writing: nothing is copied, the original stays.
    const QString locked = QDir(other.path()).filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    // Owner may read and enter the folder but not write to it.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // Root can write regardless of permissions, so the refusal can only be tested when access
    // reports no write right.
    if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
        QSKIP("running as root: a read-only folder still takes files");
    QVERIFY_THROWS_EXCEPTION(PlatformError, moveFile(QDir(f.lib).filePath(kRecording), locked));
    QCOMPARE(Fixture::read(QDir(f.lib).filePath(kRecording)), QByteArray("second"));
    QVERIFY(QDir(locked).isEmpty());
}

// Choosing the library's own folder, given here with a trailing slash, counts as Changed; the
// reported destination is the folder without the slash, and the file stays intact.
void TestLibraryFiles::moveToSameFolder()
{
    Fixture f;
    f.prompter.answers.enqueue(Answer::Yes);
    f.prompter.inputs.enqueue(f.lib + QLatin1Char('/'));
    const MoveResult r = LibMoveFile(f.state(2, true, QStringLiteral("News"), kRecording), f.prompter, f.work);
    QCOMPARE(r.outcome, Outcome::Changed);
    QCOMPARE(r.destination, f.lib);
    QCOMPARE(Fixture::read(QDir(f.lib).filePath(kRecording)), kContent);
}

// Rows for the delete command, which asks once and then hands the file to the scripted trash.
void TestLibraryFiles::deleteToTrash_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("setup"); // "refuse": the trash fails; "recording": locked
    QTest::addColumn<bool>("trashed");
    QTest::addColumn<QStringList>("shown");

    const QString ask = QStringLiteral("message 20: Are you sure you want to move  \"News\"  to the Recycle Bin?");
    QTest::newRow("no rows") << 0 << false << int(Answer::Yes) << "" << false
                             << QStringList{"message 48: You have no Recordings to Delete"};
    QTest::newRow("rows, none selected") << 1 << false << int(Answer::Yes) << "" << false << QStringList{};
    QTest::newRow("answered No") << 2 << true << int(Answer::No) << "" << false << QStringList{ask};
    QTest::newRow("trashed") << 2 << true << int(Answer::Yes) << "" << true << QStringList{ask};
    // With refuse set the trash fails, and its message is shown after the question, while the file
    // stays in lib.
    QTest::newRow("trash refuses") << 2 << true << int(Answer::Yes) << "refuse" << false
                                   << QStringList{ask, "message 48: The trash is full."};
    QTest::newRow("being recorded") << 2 << true << int(Answer::Yes) << "recording" << false
                                    << QStringList{ask, "message 48: \"" + kRecording
                                                            + "\" is being recorded now and cannot be moved to the trash. "
                                                              "Try again when the recording has ended."};
}

// A trashed file must appear under the same name in the trash folder with its original bytes;
// otherwise it must still be in lib.
void TestLibraryFiles::deleteToTrash()
{
    QFETCH(int, rows);
    QFETCH(bool, selected);
    QFETCH(int, answer);
    QFETCH(QString, setup);
    QFETCH(bool, trashed);
    QFETCH(QStringList, shown);

    Fixture f;
    f.prompter.answers.enqueue(answer);
    f.trash.refuse = setup == QLatin1String("refuse");
    const QString source = QDir(f.lib).filePath(kRecording);
    std::optional<RecorderLock> lock;
    if (setup == QLatin1String("recording"))
        lock.emplace(source);

    const Outcome r = LibDeleteFile(f.state(rows, selected, QStringLiteral("News"), kRecording), f.prompter, f.trash);

    QCOMPARE(r, trashed ? Outcome::Changed : Outcome::NoAction);
    QCOMPARE(f.shown(), shown);
    QCOMPARE(QFileInfo::exists(source), !trashed);
    QCOMPARE(Fixture::read(trashed ? QDir(f.trash.folder).filePath(kRecording) : source), kContent);
}

// Rows for renaming: the input box offers the row's text, and the answer forms the new name.
// Expected names show the rules: for the recording, "Evening News" replaces the leading "News" and
// keeps the rest, giving "Evening News_0704_2004_2130_0060QV.mpg"; for movie.avi, accepting
// "movie.avi" yields "movie.avi.mpg".
void TestLibraryFiles::rename_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("file");   // the selected row's file
    QTest::addColumn<QString>("text");   // and its text, the input box's default
    QTest::addColumn<QString>("answer"); // "" cancels
    QTest::addColumn<QString>("setup");  // "taken": the new name exists; "recording": locked
    QTest::addColumn<QString>("newName"); // "" when nothing may change
    QTest::addColumn<QStringList>("shown");

    const QString ask = QStringLiteral("input 0: Enter new Video File Name");
    QTest::newRow("no rows") << 0 << false << kRecording << "News" << "x" << "" << ""
                             << QStringList{"message 48: You have no Scheduled Recording to edit"};
    QTest::newRow("rows, none selected") << 2 << false << kRecording << "News" << "x" << "" << "" << QStringList{};
    QTest::newRow("cancelled") << 2 << true << kRecording << "News" << "" << "" << "" << QStringList{ask};
    QTest::newRow("recording keeps its tail") << 2 << true << kRecording << "News" << "Evening News" << ""
                                              << "Evening News_0704_2004_2130_0060QV.mpg" << QStringList{ask};
    QTest::newRow("other file with the default answer")
        << 2 << true << "movie.avi" << "movie.avi" << "movie.avi" << "" << "movie.avi.mpg" << QStringList{ask};
    // Answering the same text rebuilds the current name; the expected outcome is still Changed,
    // with the file under its old name.
    QTest::newRow("same name") << 2 << true << kRecording << "News" << "News" << "" << kRecording << QStringList{ask};
    // The built name, not only the typed text, appears in the refusal, with the suffix of the
    // recording already added.
    QTest::newRow("slash refused")
        << 2 << true << kRecording << "News" << "../News" << "" << ""
        << QStringList{ask, "message 48: \"../News_0704_2004_2130_0060QV.mpg\" holds a \"/\", which would put the file "
                            "into another folder. The file was not renamed."};
    QTest::newRow("hidden name refused")
        << 2 << true << "movie.avi" << "movie.avi" << ".x" << "" << ""
        << QStringList{ask, "message 48: \".x.mpg\" begins with a dot, which would hide the file: the library would no "
                            "longer list it. The file was not renamed."};
    QTest::newRow("control character refused")
        << 2 << true << "movie.avi" << "movie.avi" << "a\nb" << "" << ""
        << QStringList{ask, "message 48: The name holds a control character, which a file name cannot show. The file "
                            "was not renamed."};
    QTest::newRow("name taken") << 2 << true << "movie.avi" << "movie.avi" << "taken" << "taken" << ""
                                << QStringList{ask, "message 48: A file named \"taken.mpg\" already exists. The file "
                                                    "was not renamed."};
    QTest::newRow("being recorded") << 2 << true << kRecording << "News" << "Other" << "recording" << ""
                                    << QStringList{ask, "message 48: \"" + kRecording
                                                            + "\" is being recorded now and cannot be renamed. Try again "
                                                              "when the recording has ended."};
}

// An empty newName means the outcome must be NoAction and the content must still be under the old
// name.
void TestLibraryFiles::rename()
{
    QFETCH(int, rows);
    QFETCH(bool, selected);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(QString, setup);
    QFETCH(QString, newName);
    QFETCH(QStringList, shown);

    Fixture f;
    f.prompter.inputs.enqueue(answer);
    const QString source = QDir(f.lib).filePath(file);
    // The content is read before the lock or clash is set up, so it can be compared wherever the
    // file ends up.
    const QByteArray content = Fixture::read(source);
    if (setup == QLatin1String("taken"))
        Fixture::write(QDir(f.lib).filePath(QStringLiteral("taken.mpg")), "taken");
    std::optional<RecorderLock> lock;
    if (setup == QLatin1String("recording"))
        lock.emplace(source);
    const QStringList before = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const Outcome r = LibRenameFile(f.state(rows, selected, text, file), f.prompter);

    QCOMPARE(r, newName.isEmpty() ? Outcome::NoAction : Outcome::Changed);
    QCOMPARE(f.shown(), shown);
    // When the first prompt is the input box, its title must be programTitle(); in rows without an
    // input box both sides are empty.
    QCOMPARE(f.prompter.shown.isEmpty() || f.prompter.shown.first().kind != QLatin1String("input")
                 ? QString()
                 : f.prompter.shown.first().title,
             shown.isEmpty() || !shown.first().startsWith("input") ? QString() : programTitle());
    QCOMPARE(Fixture::read(newName.isEmpty() ? source : QDir(f.lib).filePath(newName)), content);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before); // nothing written elsewhere
    if (setup == QLatin1String("taken"))
        QCOMPARE(Fixture::read(QDir(f.lib).filePath(QStringLiteral("taken.mpg"))), QByteArray("taken"));
}

// Runs nameRefusal directly on finished names. An empty result means the name is accepted.
void TestLibraryFiles::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "Evening News_0704_2004_2130_0060QV.mpg" << false;
    QTest::newRow("dots inside") << "a...mpg" << false;
    QTest::newRow("a leading dot hides the file") << ".x.mpg" << true;
    // Every character before the extension is a dot, so the name starts with one and is refused,
    // while "a...mpg" above is accepted.
    QTest::newRow("dots only before the extension") << "...mpg" << true;
    QTest::newRow("slash") << "a/b.mpg" << true;
    QTest::newRow("dot") << "." << true;
    QTest::newRow("dot dot") << ".." << true;
    QTest::newRow("tab") << "a\tb.mpg" << true;
    QTest::newRow("delete character") << QString("a") + QChar(0x7f) + ".mpg" << true;
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) + ".mpg" << true;
    // 252 letters and the four characters of ".mpg" make 256 characters, which must be refused.
    QTest::newRow("too long") << QString(252, u'a') + ".mpg" << true;
    QTest::newRow("accents") << QString::fromUtf8("Télé.mpg") << false;
}

void TestLibraryFiles::names()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QCOMPARE(!nameRefusal(name).isEmpty(), refused);
}

// HOME and XDG_DATA_HOME point into a temporary folder, so DesktopTrash works on a trash there.
// The file must end up in Trash/files under the data folder, with its trashinfo entry in
// Trash/info.
void TestLibraryFiles::desktopTrash()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // qputenv changes the environment for the rest of the process; each desktop trash case sets
    // both variables itself, so none depends on another's values.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    const QString file = home.filePath(QStringLiteral("clip.mpg"));
    Fixture::write(file, "clip");

    DesktopTrash trash;
    const QString where = trash.moveToTrash(file);
    QCOMPARE(where, home.filePath(QStringLiteral("data/Trash/files/clip.mpg")));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(Fixture::read(where), QByteArray("clip"));
    QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("data/Trash/info/clip.mpg.trashinfo"))));
}

void TestLibraryFiles::desktopTrashWithoutDataFolder()
{
    // Qt 6.4 alone would put the file into ./files/ of the current folder here.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    // XDG_DATA_HOME names a folder that is not created, so the trash must make the folders it
    // needs.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    const QString file = home.filePath(QStringLiteral("clip.mpg"));
    Fixture::write(file, "clip");
    const QString cwd = QDir::currentPath();
    // The current folder is the temporary home, so a file put relative to it would show up as
    // home/files, which the final check rules out.
    QVERIFY(QDir::setCurrent(home.path()));

    const QString where = DesktopTrash().moveToTrash(file);
    // The old current folder is restored before any comparison, since a failing QCOMPARE returns
    // at once and would otherwise leave it changed for later tests.
    QDir::setCurrent(cwd);
    QCOMPARE(where, home.filePath(QStringLiteral(".local/share/Trash/files/clip.mpg")));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("files"))));
}

// A file that does not exist must be refused with PlatformError.
void TestLibraryFiles::desktopTrashOfMissingFile()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    DesktopTrash trash;
    QVERIFY_THROWS_EXCEPTION(PlatformError, trash.moveToTrash(home.filePath(QStringLiteral("gone.mpg"))));
}

// Runs the tests under a core application, without a window system.
QTEST_GUILESS_MAIN(TestLibraryFiles)
#include "tst_libraryfiles.moc"
