// The library's file operations driven through the main window: the change-folder button and the
// move, delete and rename entries of the side menu, with the boxes' answers scripted. Every row
// checks what was asked, where every file is afterwards (nothing lost, nothing overwritten), the
// folder the library shows and the row selected.
#include "libraryfixture.h"

#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace qvpvr;
using test::kNews;
using test::LibraryWindow;

namespace {

// The part of a recording's file name after its title: the date, time and duration fields and the
// "QV.mpg" ending. The rename rows build their expected names by putting a new title in front of
// it.
const QString kRecorded = QStringLiteral("_0704_2004_2130_0060QV.mpg");
// The expected record of the move confirmation, in the prompter's "kind code: text" form. The
// double space before the quoted name is part of the text and must match exactly.
const QString kMoveAsk = QStringLiteral("message 36: Are you sure you want to move  \"%1\" ?").arg(kNews);
// The folder chooser's record. The bracket holds the folder it offers, which placed() turns into
// the library's real path.
const QString kBrowse = QStringLiteral("folder 0: Select A Directory [<lib>]");
// The delete question names the title "News", not the file name. "message 20: " is 12 characters,
// which is why deleteToTheDesktopTrash compares kDeleteAsk.mid(12) with the bare message text.
const QString kDeleteAsk = QStringLiteral("message 20: Are you sure you want to move  \"News\"  to the Recycle Bin?");
// The rename box's record, with its preset in brackets: the title alone for a recording ("News"),
// the whole file name for any other file.
QString renameAsk(const QString &preset)
{
    return QStringLiteral("input 0: Enter new Video File Name [%1]").arg(preset);
}
// The refusal shown while the recorder holds the file. It always names kNews, because the
// "recording" setup locks only that file; what is "moved", "renamed" or "moved to the trash".
QString locked(const QString &what)
{
    return QStringLiteral("message 48: \"%1\" is being recorded now and cannot be %2. Try again when the recording "
                          "has ended.")
        .arg(kNews, what);
}

// Every file of the library, the other folder and the trash, as "where/name=content".
QStringList everyFile(const LibraryWindow &f)
{
    // Each file's content is part of its entry. So a file moved onto one of the same name (content
    // "other") shows as lost or kept, not just as present.
    QStringList out;
    const QList<QPair<QString, QString>> places = {{"lib", f.lib}, {"dest", f.dest}, {"trash", f.trash->folder}};
    for (const auto &[where, folder] : places)
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            out << QStringLiteral("%1/%2=%3")
                       .arg(where, name, QString::fromUtf8(test::readBytes(QDir(folder).filePath(name))));
    // Sorting makes the comparison independent of the order in which the folders are walked; the
    // expected lists in the data rows are written already sorted.
    out.sort();
    return out;
}

// The test folders are temporary, so their paths are unknown when the rows are built. This
// replaces "<lib>" and "<dest>" in both the scripted answers and the expected prompts.
QStringList placed(const LibraryWindow &f, QStringList texts)
{
    for (QString &text : texts)
        text.replace(QStringLiteral("<lib>"), f.lib).replace(QStringLiteral("<dest>"), f.dest);
    return texts;
}

// The two paths are on one volume only if both stat calls succeed and the device numbers match. If
// either stat fails, the result is false and the test does not skip.
bool sameVolume(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev;
}

} // namespace

class TestLibraryOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operations_data();
    void operations();
    void changeFolder_data();
    void changeFolder();
    void moveToAnotherVolume();
    void deleteToTheDesktopTrash();
};

void TestLibraryOperations::operations_data()
{
    // Only these three entries are exercised here; clickEntry takes the side menu's position.
    QTest::addColumn<int>("entry"); // side-menu entry: 2 move, 3 delete, 4 rename
    QTest::addColumn<QString>("select");
    // "empty": no video in the folder; "none": rows but none selected; "dest-has-news": the other
    // folder holds a file of the name; "lib-has-clash": the library holds clash.mpg; "recording":
    // the recorder writes the file now; "trash-refuses".
    QTest::addColumn<QString>("setup");
    // Yes/No answers, one per message box that asks a question, handed out in queue order.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("inputs"); // input box and folder chooser answers, in order
    // Every prompt the operation raised, in order: questions, chooser and refusals alike.
    QTest::addColumn<QStringList>("shown");
    // The expected result of everyFile after the operation.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folder"); // the folder the library shows afterwards
    // The file name of the selected row afterwards; empty when no row is selected.
    QTest::addColumn<QString>("selected");

    const QList<int> yes{Answer::Yes};
    const QList<int> no{Answer::No};
    const QString movie = QStringLiteral("movie.avi");
    // The state every refused or cancelled operation must leave: both files still in the library
    // with their own contents.
    const QStringList untouched{"lib/" + kNews + "=news", "lib/movie.avi=movie"};

    // A successful move takes the library along to the target folder, where the moved file is the
    // selected row.
    QTest::newRow("move") << 2 << kNews << "" << yes << QStringList{"<dest>"} << QStringList{kMoveAsk, kBrowse}
                          << QStringList{"dest/" + kNews + "=news", "lib/movie.avi=movie"} << "dest" << kNews;
    QTest::newRow("move answered No") << 2 << kNews << "" << no << QStringList{"<dest>"} << QStringList{kMoveAsk}
                                      << untouched << "lib" << kNews;
    // No chooser answer is queued, so the chooser is cancelled after the question was answered
    // Yes.
    QTest::newRow("move, chooser cancelled")
        << 2 << kNews << "" << yes << QStringList{} << QStringList{kMoveAsk, kBrowse} << untouched << "lib" << kNews;
    // The target's own file keeps its content "other" and the library keeps its copy: nothing is
    // overwritten.
    QTest::newRow("move onto a file of the name")
        << 2 << kNews << "dest-has-news" << yes << QStringList{"<dest>"}
        << QStringList{kMoveAsk, kBrowse,
                       "message 48: A file named \"" + kNews + "\" is already in <dest>. The file was not moved."}
        << QStringList{"dest/" + kNews + "=other", "lib/" + kNews + "=news", "lib/movie.avi=movie"} << "lib" << kNews;
    QTest::newRow("move while recorded") << 2 << kNews << "recording" << yes << QStringList{"<dest>"}
                                         << QStringList{kMoveAsk, kBrowse, locked("moved")} << untouched << "lib"
                                         << kNews;
    // With no video in the folder, no question is asked at all; the message says "Recording",
    // singular, unlike the delete row.
    QTest::newRow("move, empty list") << 2 << ""
                                      << "empty" << yes << QStringList{"<dest>"}
                                      << QStringList{"message 48: You have no Recording to move"} << QStringList{}
                                      << "lib"
                                      << "";
    // With rows but no selection, nothing is shown and nothing moves.
    QTest::newRow("move, none selected") << 2 << ""
                                         << "none" << yes << QStringList{"<dest>"} << QStringList{} << untouched
                                         << "lib"
                                         << "";

    // After a delete, the selection passes to the remaining row, movie.avi.
    QTest::newRow("delete") << 3 << kNews << "" << yes << QStringList{} << QStringList{kDeleteAsk}
                            << QStringList{"lib/movie.avi=movie", "trash/" + kNews + "=news"} << "lib" << movie;
    QTest::newRow("delete answered No") << 3 << kNews << "" << no << QStringList{} << QStringList{kDeleteAsk}
                                        << untouched << "lib" << kNews;
    QTest::newRow("delete, trash refuses")
        << 3 << kNews << "trash-refuses" << yes << QStringList{}
        << QStringList{kDeleteAsk, "message 48: The trash is full."} << untouched << "lib" << kNews;
    QTest::newRow("delete while recorded")
        << 3 << kNews << "recording" << yes << QStringList{} << QStringList{kDeleteAsk, locked("moved to the trash")}
        << untouched << "lib" << kNews;
    QTest::newRow("delete, empty list") << 3 << ""
                                        << "empty" << yes << QStringList{}
                                        << QStringList{"message 48: You have no Recordings to Delete"} << QStringList{}
                                        << "lib"
                                        << "";
    QTest::newRow("delete, none selected") << 3 << ""
                                           << "none" << yes << QStringList{} << QStringList{} << untouched << "lib"
                                           << "";

    const QString evening = QStringLiteral("Evening News") + kRecorded;
    QTest::newRow("rename a recording") << 4 << kNews << "" << QList<int>{} << QStringList{"Evening News"}
                                        << QStringList{renameAsk("News")}
                                        << QStringList{"lib/" + evening + "=news", "lib/movie.avi=movie"} << "lib"
                                        << evening;
    // Even an unchanged answer gets ".mpg" added, so "movie.avi" becomes "movie.avi.mpg".
    QTest::newRow("rename another file, default answer")
        << 4 << movie << "" << QList<int>{} << QStringList{movie} << QStringList{renameAsk(movie)}
        << QStringList{"lib/" + kNews + "=news", "lib/movie.avi.mpg=movie"} << "lib"
        << "movie.avi.mpg";
    QTest::newRow("rename cancelled") << 4 << kNews << "" << QList<int>{} << QStringList{}
                                      << QStringList{renameAsk("News")} << untouched << "lib" << kNews;
    // The typed title is joined to kRecorded before the check, so the refusal quotes "../escape"
    // plus that tail.
    QTest::newRow("rename into another folder")
        << 4 << kNews << "" << QList<int>{} << QStringList{"../escape"}
        << QStringList{renameAsk("News"), "message 48: \"../escape" + kRecorded
                                              + "\" holds a \"/\", which would put the file into another folder. "
                                                "The file was not renamed."}
        << untouched << "lib" << kNews;
    // "clash" becomes "clash.mpg", which the library already holds, so the rename is refused and
    // the selection stays on movie.avi.
    QTest::newRow("rename onto a file of the name")
        << 4 << movie << "lib-has-clash" << QList<int>{} << QStringList{"clash"}
        << QStringList{renameAsk(movie),
                       "message 48: A file named \"clash.mpg\" already exists. The file was not renamed."}
        << QStringList{"lib/" + kNews + "=news", "lib/clash.mpg=other", "lib/movie.avi=movie"} << "lib" << movie;
    QTest::newRow("rename while recorded")
        << 4 << kNews << "recording" << QList<int>{} << QStringList{"Late News"}
        << QStringList{renameAsk("News"), locked("renamed")} << untouched << "lib" << kNews;
    QTest::newRow("rename, empty list") << 4 << ""
                                        << "empty" << QList<int>{} << QStringList{"x"}
                                        << QStringList{"message 48: You have no Scheduled Recording to edit"}
                                        << QStringList{} << "lib"
                                        << "";
}

void TestLibraryOperations::operations()
{
    QFETCH(int, entry);
    QFETCH(QString, select);
    QFETCH(QString, setup);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    QFETCH(QString, selected);

    LibraryWindow f;
    if (setup != QLatin1String("empty")) {
        f.put(kNews, "news");
        f.put(QStringLiteral("movie.avi"), "movie");
    }
    if (setup == QLatin1String("dest-has-news"))
        test::writeBytes(QDir(f.dest).filePath(kNews), "other");
    if (setup == QLatin1String("lib-has-clash"))
        f.put(QStringLiteral("clash.mpg"), "other");
    // Set on every row so that only "trash-refuses" makes the trash fail.
    f.trash->refuse = setup == QLatin1String("trash-refuses");
    QVERIFY(f.openLibrary());
    // The files go in before the library opens, and the selection is made only once it lists them.
    // Clearing the selection for "none" has to come after that.
    if (!select.isEmpty())
        f.select(select);
    if (setup == QLatin1String("none"))
        f.library()->selectionModel()->clearSelection();
    // The lock is taken after the listing, so the file is listed normally and only the operation
    // meets the lock.
    std::unique_ptr<test::RecorderLock> recorder;
    if (setup == QLatin1String("recording"))
        recorder = std::make_unique<test::RecorderLock>(QDir(f.lib).filePath(kNews));
    // f.lib is read here, before the click, so the comparisons below use the folder the library
    // showed when the operation began.
    const QString library = f.lib;

    // The boxes are modal, so every answer must be queued before the click that raises them.
    for (int answer : answers)
        f.t.prompter->answers.enqueue(answer);
    for (const QString &input : placed(f, inputs))
        f.t.prompter->inputs.enqueue(input);
    f.clickEntry(entry);

    QCOMPARE(f.shown(), placed(f, shown));
    QCOMPARE(everyFile(f), files);
    // The label, the window's own folder and the listed rows must all agree on the folder shown.
    const QString shownFolder = folder == QLatin1String("dest") ? f.dest : library;
    QCOMPARE(f.folderText(), shownFolder);
    QCOMPARE(f.w->libraryFolder(), shownFolder);
    // The list shows the folder as it is now.
    QStringList listed = f.libColumn(4);
    // Column 4 holds the file names. Both sides are sorted case-insensitively, so this checks
    // membership only and not the list's own sort.
    listed.sort(Qt::CaseInsensitive);
    const QStringList there = QDir(shownFolder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QCOMPARE(listed, there);
    QCOMPARE(f.selectedFile(), selected);
    // The configured library folder is never written back.
    QVERIFY(f.t.readFile(QStringLiteral("qvsched.ini")).contains("libpath=" + QFile::encodeName(library) + "\n"));
}

void TestLibraryOperations::changeFolder_data()
{
    // Empty means no answer is queued, so the chooser is cancelled.
    QTest::addColumn<QString>("answer"); // "<lib>", "<dest>", "" (cancelled), or a folder that is not there
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("another folder") << "<dest>"
                                    << "<dest>" << QStringList{};
    QTest::newRow("the folder shown") << "<lib>"
                                      << "<lib>" << QStringList{};
    QTest::newRow("cancelled") << ""
                               << "<lib>" << QStringList{};
    QTest::newRow("a folder that is gone") << "<dest>/gone"
                                           << "<lib>" << QStringList{"The folder <dest>/gone does not exist."};
}

void TestLibraryOperations::changeFolder()
{
    QFETCH(QString, answer);
    QFETCH(QString, folder);
    QFETCH(QStringList, messages);

    LibraryWindow f;
    f.put(kNews, "news");
    test::writeBytes(QDir(f.dest).filePath(QStringLiteral("archived.avi")), "old");
    QVERIFY(f.openLibrary());
    // Counts fills of the library folder, so choosing the folder already shown can be seen to list
    // it again.
    const auto fills = [&] { return f.logLines().count(QStringLiteral("listlibrefresh: dir.path=") + f.lib); };
    const qsizetype fillsBefore = fills();
    if (!answer.isEmpty())
        f.t.prompter->inputs.enqueue(placed(f, {answer}).first());

    QTest::mouseClick(f.child<QPushButton>("CmdChgPath"), Qt::LeftButton);

    // The chooser is always the first prompt, offering the folder shown.
    QCOMPARE(f.shown().first(), placed(f, {kBrowse}).first());
    QCOMPARE(f.t.prompter->messageTexts(), placed(f, messages));
    const QString shownFolder = placed(f, {folder}).first();
    QCOMPARE(f.folderText(), shownFolder);
    // The library holds kNews and dest holds archived.avi, so either folder lists exactly one row.
    QCOMPARE(f.rows(), QDir(shownFolder).entryList(QDir::Files).size());
    if (answer == QLatin1String("<lib>")) {
        QVERIFY(fills() > fillsBefore); // choosing the folder shown lists it again
    }
    // Focus returns to the list only after a folder was chosen and accepted without a message.
    if (!answer.isEmpty() && messages.isEmpty())
        QCOMPARE(QApplication::focusWidget(), f.library());
    // Until the program ends: the settings keep the configured folder.
    QVERIFY(f.t.readFile(QStringLiteral("qvsched.ini")).contains("libpath=" + QFile::encodeName(f.lib) + "\n"));
}

void TestLibraryOperations::moveToAnotherVolume()
{
    // /dev/shm is a memory file system on Linux; where the test's folders lie on it too, the move
    // would be a rename and this case is not reached.
    QTemporaryDir other(QStringLiteral("/dev/shm/qvpvr-test-XXXXXX"));
    if (!other.isValid())
        QSKIP("/dev/shm cannot take a folder here");
    LibraryWindow f;
    if (sameVolume(f.lib, other.path()))
        QSKIP("/dev/shm is on the same file system as the test's folders");
    // Moving across volumes takes a copy of the content rather than a rename, so the bytes are
    // compared afterwards.
    f.put(kNews, QByteArray(3 * 1024 * 1024 + 17, 'n')); // more than one copy buffer
    f.put(QStringLiteral("movie.avi"), "movie");
    QVERIFY(f.openLibrary());
    // Read before the move, so a change of volume can be seen in the free-space caption.
    const QString captionBefore = f.label("LblDrvSpace1");
    f.select(kNews);
    f.t.prompter->answers.enqueue(Answer::Yes);
    f.t.prompter->inputs.enqueue(other.path());
    f.clickEntry(2);

    // messageTexts holds only the message boxes' bare texts, without the "message 36: " prefix and
    // without the chooser.
    QCOMPARE(f.t.prompter->messageTexts(),
             QStringList{QStringLiteral("Are you sure you want to move  \"%1\" ?").arg(kNews)});
    QVERIFY(!f.has(kNews));
    QCOMPARE(test::readBytes(QDir(other.path()).filePath(kNews)), QByteArray(3 * 1024 * 1024 + 17, 'n'));
    QCOMPARE(f.folderText(), other.path());
    QCOMPARE(f.libColumn(4), QStringList{kNews});
    QCOMPARE(f.selectedFile(), kNews);
    // The free space is that of the volume the library shows now.
    const QString caption = f.label("LblDrvSpace1");
    // The caption names the root of the volume now shown, which differs from the one before.
    QVERIFY2(caption.contains(QStorageInfo(other.path()).rootPath()), qPrintable(caption));
    QVERIFY(caption != captionBefore);
}

void TestLibraryOperations::deleteToTheDesktopTrash()
{
    // The desktop trash of a home of the test's own, so nothing lands in the machine's trash.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // HOME and XDG_DATA_HOME are set before the window and DesktopTrash are created, so the trash
    // resolves under the temporary home.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    LibraryWindow f;
    // This replaces the fixture's scripted trash, so this test alone uses the desktop trash.
    f.t.services.trash = std::make_shared<DesktopTrash>();
    f.put(kNews, "news");
    QVERIFY(f.openLibrary());
    f.t.prompter->answers.enqueue(Answer::Yes);
    f.clickEntry(3);

    QCOMPARE(f.t.prompter->messageTexts(), QStringList{kDeleteAsk.mid(12)});
    QVERIFY(!f.has(kNews));
    QCOMPARE(f.rows(), 0);
    // The trash keeps the file under files/ and its record under info/ as name.trashinfo,
    // following the freedesktop.org trash layout.
    QCOMPARE(test::readBytes(home.filePath(QStringLiteral("data/Trash/files/") + kNews)), QByteArray("news"));
    QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("data/Trash/info/") + kNews + ".trashinfo")));
}

QTEST_MAIN(TestLibraryOperations)
#include "tst_libraryoperations.moc"
