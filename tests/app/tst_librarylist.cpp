// Library mode of the main window over a folder of prepared files, driven through its real
// controls: the rows and their order, icons and keys, the log lines of a fill, sorting by header
// with its icons, and the list following the folder while the recorder writes into it.
#include "libraryfixture.h"

#include <QPushButton>
#include <sys/file.h>

using namespace qvpvr;
using test::kNews;
using test::LibraryWindow;

namespace {

QImage iconImage(const QVariant &icon)
{
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

const QString kBroken = QStringLiteral("Broken_1399_2004_2130_0060QV.mpg"); // month 13
const QString kMidnight = QStringLiteral("Midnight_0101_2005_0000_0030QV.mpg");
const QString kShort = QStringLiteral("_0704_2004_2130_0060QV.mpg"); // exactly 26 characters
const QString kLower = QStringLiteral("lower_0704_2004_2130_0060qv.mpg");

void prepare(LibraryWindow &f)
{
    f.put(kNews, QByteArray(1234567, 'n'));
    f.put(kMidnight, "12345");
    f.put(kBroken, "12345");
    f.put(kShort, "12345");
    f.put(kLower, "12345");
    f.put(QStringLiteral("movie.avi"), "12345");
    f.put(QStringLiteral("Song.MP3"), "12345");
    f.put(QStringLiteral("clip.MPEG"), "12345");
    f.put(QStringLiteral(".hidden.mpg"), "12345");
    f.put(QStringLiteral("notes.txt"), "12345");
    QDir(f.lib).mkdir(QStringLiteral("folder.mpg"));
}

} // namespace

class TestLibraryList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsAsDesigned();
    void fillLogLines();
    void emptyFolder();
    void headerSorting();
    void listFollowsTheFolderKeepingTheSelection();
    void controlsAreNamed();
    void growingRecordingShowsItsSize();
};

void TestLibraryList::rowsAsDesigned()
{
    LibraryWindow f;
    prepare(f);
    QVERIFY(f.openLibrary());
    QCOMPARE(f.folderText(), f.lib);
    QCOMPARE(f.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("File Size    "));

    const QString news = generalDateTime(QDateTime(QDate(2004, 7, 4), QTime(21, 30)));
    const QString midnight = generalDateTime(QDateTime(QDate(2005, 1, 1), QTime(0, 0)));
    QCOMPARE(midnight, QLocale::system().toString(QDate(2005, 1, 1), QLocale::ShortFormat)); // the date alone
    // Sorted by title, ascending, without regard to case ("_" comes before the letters).
    const QList<QStringList> expected = {
        {kShort, "N/A", "N/A", "5", kShort},
        {"Broken", "0060 Min", "", "", ""}, // the date does not read: the later columns stay empty
        {"clip.MPEG", "N/A", "N/A", "5", "clip.MPEG"},
        {kLower, "N/A", "N/A", "5", kLower},
        {"Midnight", "0030 Min", midnight, "5", kMidnight},
        {"movie.avi", "N/A", "N/A", "5", "movie.avi"},
        {"News", "0060 Min", news, "1,234,567", kNews},
        {"Song.MP3", "N/A", "N/A", "5", "Song.MP3"},
    };
    QCOMPARE(f.rows(), expected.size());
    for (int r = 0; r < f.rows(); ++r) {
        QStringList shown;
        for (int c = 0; c < 5; ++c)
            shown << f.libCell(r, c);
        QCOMPARE(shown, expected.at(r));
        // The key is the running number of the file in the folder's own order.
        QCOMPARE(f.model()->index(r, 0).data(LibraryModel::KeyRole).toString(), QStringLiteral("L %1").arg(r + 1));
        const bool recording = !expected.at(r).at(1).startsWith("N/A");
        QCOMPARE(iconImage(f.model()->index(r, 0).data(Qt::DecorationRole)),
                 iconImage(artwork::listIcon(recording ? artwork::OwnRecordingIcon : artwork::VideoFileIcon)));
    }
    // A filled list keeps one row selected.
    QCOMPARE(f.selectedFile(), kShort);
}

void TestLibraryList::fillLogLines()
{
    LibraryWindow f;
    prepare(f);
    QVERIFY(f.openLibrary());
    const QStringList log = f.logLines();
    const qsizetype at = log.lastIndexOf(QStringLiteral("listlibrefresh: dir.path=") + f.lib);
    QVERIFY(at >= 0);
    QCOMPARE(log.mid(at, 6), (QStringList{
                                 QStringLiteral("listlibrefresh: dir.path=") + f.lib,
                                 QStringLiteral("listlibrefresh: file1.path=") + f.lib,
                                 QStringLiteral("listlibrefresh: stage1 completed"),
                                 QStringLiteral("listlibrefresh: FC total: 8"),
                                 QStringLiteral("listlibrefresh: errornext occurred fc=1"),
                                 QStringLiteral("listlibrefresh: last action: ") + kBroken
                                     + QStringLiteral(": added QV duration 0060 Min"),
                             }));
}

void TestLibraryList::emptyFolder()
{
    LibraryWindow f;
    f.put(QStringLiteral("notes.txt"));
    QVERIFY(f.openLibrary());
    QCOMPARE(f.rows(), 0);
    QVERIFY(f.logLines().contains(QStringLiteral("listlibrefresh: FC total: 0")));
    QCOMPARE(f.selectedFile(), QString());
    QCOMPARE(f.headerIcon(), qMakePair(0, 2)); // ascending on "Video Title"
}

void TestLibraryList::headerSorting()
{
    LibraryWindow f;
    prepare(f);
    QVERIFY(f.openLibrary());
    const QStringList ascending = f.libColumn(0);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(f.headerIcon(), qMakePair(0, 2));

    f.clickHeader(0);
    QCOMPARE(f.libColumn(0), descending);
    QCOMPARE(f.headerIcon(), qMakePair(0, 1));
    f.clickHeader(0);
    QCOMPARE(f.libColumn(0), ascending);
    QCOMPARE(f.headerIcon(), qMakePair(0, 2));

    // "File Size    " does not sort: the rows keep their order and the icon stays where it was.
    f.clickHeader(3);
    QCOMPARE(f.libColumn(0), ascending);
    QCOMPARE(f.headerIcon(), qMakePair(0, 2));

    // Another column flips the direction too: "Duration" descending, as text.
    f.select(QStringLiteral("movie.avi"));
    f.clickHeader(1);
    QCOMPARE(f.headerIcon(), qMakePair(1, 1));
    const QStringList durations = f.libColumn(1);
    QCOMPARE(durations.first(), QStringLiteral("N/A"));
    QCOMPARE(durations.last(), QStringLiteral("0030 Min"));
    QCOMPARE(f.selectedFile(), QStringLiteral("movie.avi")); // the selection goes with its row

    // The sort survives a refresh (Scheduler mode and back lists the folder afresh).
    f.clickEntry(5);
    f.clickEntry(5);
    QVERIFY(f.w->isLibraryMode());
    QCOMPARE(f.libColumn(1), durations);
    QCOMPARE(f.headerIcon(), qMakePair(1, 1));
}

void TestLibraryList::listFollowsTheFolderKeepingTheSelection()
{
    LibraryWindow f;
    prepare(f);
    QVERIFY(f.openLibrary());
    f.select(QStringLiteral("movie.avi"));
    QCOMPARE(f.selectedFile(), QStringLiteral("movie.avi"));

    // The recorder starts a recording that sorts before the selected row.
    const QString recording = QStringLiteral("Late Film_1207_2026_2300_0120QV.mpg");
    f.put(recording, "recording");
    QTRY_COMPARE_WITH_TIMEOUT(f.rows(), 9, 30000);
    QVERIFY(f.rowOf(recording) >= 0);
    QCOMPARE(f.libCell(f.rowOf(recording), 0), QStringLiteral("Late Film"));
    QCOMPARE(f.selectedFile(), QStringLiteral("movie.avi"));

    // The selected file goes elsewhere: the row that took its place is selected.
    const int row = f.rowOf(QStringLiteral("movie.avi"));
    QVERIFY(QFile::rename(QDir(f.lib).filePath("movie.avi"), QDir(f.dest).filePath("movie.avi")));
    QTRY_COMPARE_WITH_TIMEOUT(f.rows(), 8, 30000);
    QCOMPARE(f.selectedFile(), f.model()->index(row, 0).data(LibraryModel::FileNameRole).toString());

    // In Scheduler mode the list is left alone; the switch back lists the folder.
    f.clickEntry(5);
    f.put(QStringLiteral("extra.mpg"));
    f.clickEntry(5);
    QCOMPARE(f.rows(), 9);
}

void TestLibraryList::growingRecordingShowsItsSize()
{
    // The recorder writes a recording under its lock: its row follows the size, and shows the
    // last one once the lock is gone.
    LibraryWindow f;
    const QString name = QStringLiteral("News_1207_2026_1800_0030QV.mpg");
    f.put(name, QByteArray(1000, 'v'));
    QFile recording(QDir(f.lib).filePath(name));
    QVERIFY(recording.open(QIODevice::Append));
    QCOMPARE(::flock(recording.handle(), LOCK_EX | LOCK_NB), 0);
    QVERIFY(f.openLibrary());
    const auto size = [&] { return f.libCell(f.rowOf(name), LibraryModel::SizeColumn); };
    QCOMPARE(size(), QStringLiteral("1,000"));
    recording.write(QByteArray(1500, 'v'));
    recording.flush();
    QTRY_COMPARE_WITH_TIMEOUT(size(), QStringLiteral("2,500"), 10000);
    recording.write(QByteArray(500, 'v'));
    recording.close(); // the lock goes with it
    QTRY_COMPARE_WITH_TIMEOUT(size(), QStringLiteral("3,000"), 10000);
}

void TestLibraryList::controlsAreNamed()
{
    LibraryWindow f;
    QVERIFY(f.openLibrary());
    for (const char *name : {"ListLibrary", "TxtLibPath", "CmdChgPath"})
        QVERIFY2(!f.child<QWidget>(name)->accessibleName().isEmpty(), name);
    QCOMPARE(f.child<QPushButton>("CmdChgPath")->toolTip(), QStringLiteral("Change to different directory"));
    QCOMPARE(f.library()->toolTip(), QStringLiteral("Double Click or press Enter to Play Selected Video"));
    QCOMPARE(f.child<QLineEdit>("TxtLibPath")->focusPolicy(), Qt::NoFocus);
}

QTEST_MAIN(TestLibraryList)
#include "tst_librarylist.moc"
