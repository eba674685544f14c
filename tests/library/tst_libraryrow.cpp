// What a library row says, as a table of file names: the program's recordings (recognised by the
// "QV" marker 26 characters from the end of a name longer than that), other videos, broken dates,
// files gone before their size was read; the folder listing, sizes and the rename rule.
#include "diagnosticlog.h"
#include "libraryrow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::library;

class TestLibraryRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void row_data();
    void row();
    void key();
    void sizes_data();
    void sizes();
    void renamed_data();
    void renamed();
    void listing();
    void emptyFolders();
    void recentRate_data();
    void recentRate();
};

// Each row is one file name as the library sees it. A recording's name is split at 26 characters
// from its end. For example, the 30-character "News_0704_2004_2130_0060QV.mpg" leaves "News" as
// the title. Its tail gives July 4, 2004, 21:30 and "0060" minutes. A name of 26 characters or
// fewer, or one with a lower-case "qv", falls back to the plain-video values.
void TestLibraryRow::row_data()
{
    QTest::addColumn<QString>("name");
    // When the size is missing, the row stops after the duration. Size text and file name stay
    // empty, complete is false, and lastAction names the filesize step.
    QTest::addColumn<qint64>("size"); // -1: the file went before its size was read
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("recDate");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("lastAction");

    // Expected dates go through the same generalDateTime formatter as the code, so the rows hold
    // in any system locale.
    const auto at = [](int y, int m, int d, int h, int min) { return generalDateTime(QDateTime(QDate(y, m, d), QTime(h, min))); };
    const QString news = QStringLiteral("News_0704_2004_2130_0060QV.mpg");
    QTest::newRow("recording") << news << qint64(1234567) << "News"
                               << "0060 Min" << at(2004, 7, 4, 21, 30) << "1,234,567" << news << 62 << true
                               << news + ": added QV filename";
    QTest::newRow("other video") << "movie.avi" << qint64(0) << "movie.avi"
                                 << "N/A"
                                 << "N/A"
                                 << "0"
                                 << "movie.avi" << 60 << true << "movie.avi: added filename";
    // At exactly 26 characters there is no title left before the tail, so the name is taken as an
    // ordinary video.
    QTest::newRow("26 characters is not a recording")
        << "_0704_2004_2130_0060QV.mpg" << qint64(5) << "_0704_2004_2130_0060QV.mpg"
        << "N/A"
        << "N/A"
        << "5"
        << "_0704_2004_2130_0060QV.mpg" << 60 << true << "_0704_2004_2130_0060QV.mpg: added filename";
    // One character before the tail is enough for a title, here "A".
    QTest::newRow("27 characters") << "A_0704_2004_2130_0060QV.mpg" << qint64(5) << "A"
                                   << "0060 Min" << at(2004, 7, 4, 21, 30) << "5"
                                   << "A_0704_2004_2130_0060QV.mpg" << 62 << true
                                   << "A_0704_2004_2130_0060QV.mpg: added QV filename";
    QTest::newRow("lower-case qv") << "News_0704_2004_2130_0060qv.mpg" << qint64(5)
                                   << "News_0704_2004_2130_0060qv.mpg"
                                   << "N/A"
                                   << "N/A"
                                   << "5"
                                   << "News_0704_2004_2130_0060qv.mpg" << 60 << true
                                   << "News_0704_2004_2130_0060qv.mpg: added filename";
    // A start time of 0000 drops the time entirely, leaving the short date in the system locale.
    QTest::newRow("midnight shows the date alone")
        << "Late_1231_2025_0000_0030QV.mpg" << qint64(1) << "Late"
        << "0030 Min" << QLocale::system().toString(QDate(2025, 12, 31), QLocale::ShortFormat) << "1"
        << "Late_1231_2025_0000_0030QV.mpg" << 62 << true << "Late_1231_2025_0000_0030QV.mpg: added QV filename";
    // A month of 13 fails the date. Title and duration are already filled, so lastAction names the
    // duration step and complete is false.
    QTest::newRow("broken date keeps title and duration")
        << "Bad_1340_2004_2130_0060QV.mpg" << qint64(1) << "Bad"
        << "0060 Min"
        << ""
        << ""
        << "" << 62 << false << "Bad_1340_2004_2130_0060QV.mpg: added QV duration 0060 Min";
    QTest::newRow("broken time") << "Bad_0704_2004_2561_0060QV.mpg" << qint64(1) << "Bad"
                                 << "0060 Min"
                                 << ""
                                 << ""
                                 << "" << 62 << false << "Bad_0704_2004_2561_0060QV.mpg: added QV duration 0060 Min";
    // The title is everything before the tail, so "###" inside it is kept as it stands.
    QTest::newRow("title holding ###") << "Quiz###Mo_0105_2026_1900_0045QV.mpg" << qint64(2048) << "Quiz###Mo"
                                       << "0045 Min" << at(2026, 1, 5, 19, 0) << "2,048"
                                       << "Quiz###Mo_0105_2026_1900_0045QV.mpg" << 62 << true
                                       << "Quiz###Mo_0105_2026_1900_0045QV.mpg: added QV filename";
    // Leading blanks in the fields still parse: " 704" is July 4. The duration text loses its
    // blanks, giving "60 Min".
    QTest::newRow("blank-padded fields") << "Pad_ 704_2004_2130_  60QV.mpg" << qint64(1) << "Pad"
                                         << "60 Min" << at(2004, 7, 4, 21, 30) << "1"
                                         << "Pad_ 704_2004_2130_  60QV.mpg" << 62 << true
                                         << "Pad_ 704_2004_2130_  60QV.mpg: added QV filename";
    QTest::newRow("any extension") << "Film_0704_2004_2130_0060QV.avi" << qint64(1) << "Film"
                                   << "0060 Min" << at(2004, 7, 4, 21, 30) << "1"
                                   << "Film_0704_2004_2130_0060QV.avi" << 62 << true
                                   << "Film_0704_2004_2130_0060QV.avi: added QV filename";
    QTest::newRow("recording gone before its size") << news << qint64(-1) << "News"
                                                    << "0060 Min" << at(2004, 7, 4, 21, 30) << ""
                                                    << "" << 62 << false << news + ": entering QV filesize rnt";
    QTest::newRow("video gone before its size") << "clip.mp4" << qint64(-1) << "clip.mp4"
                                                << "N/A"
                                                << "N/A"
                                                << ""
                                                << "" << 60 << false << "clip.mp4: entering filesize rnt";
}

void TestLibraryRow::row()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    // A size of -1 in the table becomes nullopt, which is how a vanished file is passed in.
    const LibraryRow r = libraryRow(3, name, size < 0 ? std::nullopt : std::optional<qint64>(size));
    QTEST(r.text, "text");
    QTEST(r.duration, "duration");
    QTEST(r.recDate, "recDate");
    QTEST(r.size, "sizeText");
    QTEST(r.fileName, "fileName");
    QTEST(r.icon, "icon");
    QTEST(r.complete, "complete");
    QTEST(r.lastAction, "lastAction");
    // The key comes only from the first argument, whatever the file is.
    QCOMPARE(r.key, QStringLiteral("L 3"));
}

void TestLibraryRow::key()
{
    QCOMPARE(libraryRow(1, QStringLiteral("a.mpg"), 1).key, QStringLiteral("L 1"));
    // The number is not padded: 10000 gives "L 10000".
    QCOMPARE(libraryRow(10000, QStringLiteral("a.mpg"), 1).key, QStringLiteral("L 10000"));
}

void TestLibraryRow::sizes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Even the C locale groups thousands with commas. The German row shows that the separator
    // follows the locale given.
    QTest::newRow("C groups too") << "C" << qint64(1234567) << "1,234,567";
    // 4294967296 is 2^32, so the grouping must work beyond 32-bit values.
    QTest::newRow("English") << "en_US" << qint64(4294967296) << "4,294,967,296";
    QTest::newRow("German") << "de_DE" << qint64(1234567) << "1.234.567";
    QTest::newRow("small") << "en_US" << qint64(999) << "999";
    QTest::newRow("empty file") << "en_US" << qint64(0) << "0";
}

void TestLibraryRow::sizes()
{
    QFETCH(QString, locale);
    QFETCH(qint64, bytes);
    QTEST(sizeText(bytes, QLocale(locale)), "text");
}

void TestLibraryRow::renamed_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("newName");
    // The rename rule keeps the tail from the old name behind the answer. Any other name becomes
    // the answer plus ".mpg".
    QTest::newRow("recording keeps its tail")
        << "News_0704_2004_2130_0060QV.mpg" << "Evening News" << "Evening News_0704_2004_2130_0060QV.mpg";
    // ".mpg" is appended even when the answer already ends in another extension.
    QTest::newRow("other file gets .mpg") << "movie.avi" << "movie.avi" << "movie.avi.mpg";
    // Unlike libraryRow, renaming needs no title before the marker. With "QV" in place, the whole
    // six-character "QV.mpg" is kept as the tail behind "x".
    QTest::newRow("marker test alone, short name") << "QV.mpg" << "x" << "xQV.mpg";
    QTest::newRow("26 characters") << "_0704_2004_2130_0060QV.mpg" << "Title" << "Title_0704_2004_2130_0060QV.mpg";
    QTest::newRow("lower-case qv is no recording") << "a_0704_2004_2130_0060qv.mpg" << "b" << "b.mpg";
}

void TestLibraryRow::renamed()
{
    QFETCH(QString, oldName);
    QFETCH(QString, answer);
    QTEST(renamedFileName(oldName, answer), "newName");
}

// Extensions match without regard to case. Hidden files, ".txt", a file named just "avi" and
// folders are left out. The result is sorted ignoring case: a, b, C, e, f, g.
void TestLibraryRow::listing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList files = {"b.MPG", "a.mp3", "C.avi", "d.txt", ".hidden.mpg", "e.Mpeg", "f.AVI", "g.mpx", "avi"};
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(name));
        // Each file holds its own name as content, so its size equals the length of its name.
        f.write(name.toUtf8());
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mpg"))); // folders are not listed
    QStringList names;
    qint64 total = 0;
    for (const FileEntry &e : listVideoFiles(dir.path())) {
        names << e.name;
        // No file vanishes here, so every entry must carry a size.
        QVERIFY(e.size);
        total += *e.size;
    }
    QCOMPARE(names, QStringList({"a.mp3", "b.MPG", "C.avi", "e.Mpeg", "f.AVI", "g.mpx"}));
    // 5+5+5+6+5+5 = 31 bytes, the length of the six listed names joined.
    QCOMPARE(total, qint64(QString("a.mp3b.MPGC.avie.Mpegf.AVIg.mpx").size()));
}

void TestLibraryRow::recentRate_data()
{
    QTest::addColumn<QStringList>("files"); // name=size
    QTest::addColumn<double>("rate");       // -1: none
    // Now is 7 Dec 2026 12:00; a name says when a recording started and for how many minutes.
    QTest::newRow("size over length of all recordings")
        << QStringList{"News_1201_2026_2000_0060QV.mpg=36000", "Film_1202_2026_2000_0120QV.mpg=72000"} << 10.0;
    // Only News counts: 360000 / 3600 s = 100. It leaves out the plain video, month 13, zero
    // minutes and zero bytes.
    QTest::newRow("other videos, broken names and empty files do not count")
        << QStringList{"News_1201_2026_2000_0060QV.mpg=360000", "movie.avi=999999999",
                       "Bad_1301_2026_2000_0060QV.mpg=999999", "Zero_1201_2026_2000_0000QV.mpg=5000",
                       "Empty_1201_2026_2000_0060QV.mpg=0"}
        << 100.0;
    // "Now" starts at 11:30 and runs 60 minutes, ending 12:30, after the 12:00 "now", so it is
    // skipped.
    QTest::newRow("one still being made does not count")
        << QStringList{"News_1201_2026_2000_0060QV.mpg=360000", "Now_1207_2026_1130_0060QV.mpg=1"} << 100.0;
    // There are eleven recordings, and Old starts earliest, so it falls outside the latest ten. If
    // it counted, its 3600000000 bytes would push the rate far above 100.
    QTest::newRow("the last ten by their start")
        << QStringList{"Old_0101_2026_2000_0060QV.mpg=3600000000", "A_1201_2026_2000_0060QV.mpg=360000",
                       "B_1201_2026_2100_0060QV.mpg=360000",    "C_1201_2026_2200_0060QV.mpg=360000",
                       "D_1202_2026_2000_0060QV.mpg=360000",    "E_1202_2026_2100_0060QV.mpg=360000",
                       "F_1202_2026_2200_0060QV.mpg=360000",    "G_1203_2026_2000_0060QV.mpg=360000",
                       "H_1203_2026_2100_0060QV.mpg=360000",    "I_1203_2026_2200_0060QV.mpg=360000",
                       "J_1204_2026_2000_0060QV.mpg=360000"}
        << 100.0;
    // With nothing to count, the result is nullopt, compared here as -1.
    QTest::newRow("no recording") << QStringList{"movie.avi=1000"} << -1.0;
}

void TestLibraryRow::recentRate()
{
    QFETCH(QStringList, files);
    QFETCH(double, rate);
    QList<FileEntry> entries;
    for (const QString &f : files) {
        const QStringList parts = f.split(QLatin1Char('='));
        // "name=size" splits into the entry's name and its size.
        entries.append({parts.at(0), parts.at(1).toLongLong()});
    }
    // A fixed "now" keeps the still-being-made row independent of the clock.
    const std::optional<double> got = recentByteRate(entries, QDateTime(QDate(2026, 12, 7), QTime(12, 0)));
    QCOMPARE(got.value_or(-1.0), rate);
}

void TestLibraryRow::emptyFolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(listVideoFiles(dir.path()).isEmpty());
    // A folder that does not exist gives an empty list, not an error.
    QVERIFY(listVideoFiles(dir.filePath(QStringLiteral("missing"))).isEmpty());
    QVERIFY(listVideoFiles(QString()).isEmpty()); // never the current folder
}

QTEST_GUILESS_MAIN(TestLibraryRow)
#include "tst_libraryrow.moc"
