// The launcher's rules without a recording: file names, the recording file, the backend choice,
// DVB channel files, the card's format answer and the settings values the options screen refuses.
#include "backend.h"
#include "error.h"
#include "recorderconfig.h"
#include "recordingfile.h"
#include "storedvalue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qvpvr;
using namespace qvpvr::recorder;

// Each private slot is run by Qt Test in declaration order. A slot named X_data supplies rows, and
// the slot X then runs once per row, reading the row with QFETCH or QTEST.
class TestRecorderCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void safeName_data();
    void safeName();
    void recurringMark_data();
    void recurringMark();
    void numbersCountUpFrom001();
    void existingFileIsNotOverwritten();
    void libraryProblems_data();
    void libraryProblems();
    void fileIsLockedWhileOpen();
    void mpegStart_data();
    void mpegStart();
    void backendChoice_data();
    void backendChoice();
    void recorderKeysRead();
    void dvbService_data();
    void dvbService();
    void dvbAdapter_data();
    void dvbAdapter();
    void cardFormat_data();
    void cardFormat();
    void duration_data();
    void duration();
    void storeRefusal_data();
    void storeRefusal();
};

void TestRecorderCore::safeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    // The date suffix is 26 bytes of ASCII, or 29 with a "###" mark before it. The long-title rows
    // below size their expected titles from these counts.
    const QString suffix = QStringLiteral("_1204_2026_1830_0060QV.mpg");
    QTest::newRow("plain") << "News" + suffix << "News" + suffix;
    QTest::newRow("blanks and accents stay") << QString::fromUtf8("Caf\xc3\xa9 Zeit") + suffix
                                             << QString::fromUtf8("Caf\xc3\xa9 Zeit") + suffix;
    QTest::newRow("slash") << "AC/DC" + suffix << "AC_DC" + suffix;
    // Slashes become underscores, and so does the run of dots at the very start, while dots
    // further in stay. So "../../etc/x" becomes "___.._etc_x", with no slash and no leading dot.
    QTest::newRow("path up") << "../../etc/x" + suffix << "___.._etc_x" + suffix;
    QTest::newRow("absolute path") << "/tmp/x" + suffix << "_tmp_x" + suffix;
    QTest::newRow("backslash") << "a\\b" + suffix << "a_b" + suffix;
    QTest::newRow("hidden file") << ".hidden" + suffix << "_hidden" + suffix;
    // Control characters, including the C1 character U+0085, are dropped rather than replaced.
    // Tab, newline and escape therefore close up to "ABC".
    QTest::newRow("control characters") << QStringLiteral("A\tB\nC\x1b") + QChar(0x85) + suffix << "ABC" + suffix;
    // A name left empty after dropping controls still yields one underscore, never an empty file
    // name.
    QTest::newRow("only controls") << QStringLiteral("\x01\x02") << "_";
    QTest::newRow("dots only") << ".." << "__";
    // 300 x's plus "###" and the suffix are cut to 226 x's, because 226 + 3 + 26 = 255 bytes. The
    // mark and the suffix stay whole; only the title shrinks.
    QTest::newRow("long title cut before the suffix") << QString(300, u'x') + "###" + suffix
                                                       << QString(255 - 29, u'x') + "###" + suffix;
    // Each é is two UTF-8 bytes. 114 letters, from (255 − 26) / 2, give 254 bytes, and a 115th
    // would give 256, so the limit counts bytes, not characters.
    QTest::newRow("long title of two-byte letters") << QString(200, QChar(0xe9)) + suffix
                                                    << QString((255 - 26) / 2, QChar(0xe9)) + suffix;
    // Four bytes and two UTF-16 units a character: the cut never splits one.
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");
    // 57 faces take 228 bytes, and with the 26-byte suffix that is 254. A 58th face would reach
    // 258.
    QTest::newRow("long title of emoji") << face.repeated(100) + suffix << face.repeated(57) + suffix;
    // With the 3-byte mark only 56 faces fit: 224 + 29 = 253, while 57 would give 257.
    QTest::newRow("long recurring title of emoji") << face.repeated(100) + "###" + suffix
                                                   << face.repeated(56) + "###" + suffix;
}

void TestRecorderCore::safeName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    const QString made = safeFileName(name);
    QCOMPARE(made, safe);
    // These checks hold for every row whatever string is expected. The name has at most 255 UTF-8
    // bytes and no slash. Its UTF-8 round trip must give back the same string, which fails if a
    // cut left half of a surrogate pair.
    QVERIFY(made.toUtf8().size() <= 255);
    QVERIFY(!made.contains(u'/'));
    QCOMPARE(QString::fromUtf8(made.toUtf8()), made); // no half character
}

void TestRecorderCore::recurringMark_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("at");
    // The result is the index of the "###" that ends the title, right before the date suffix; for
    // "News###_..." that is 4.
    QTest::newRow("before the suffix") << "News###_1204_2026_1830_0060QV.mpg" << 4;
    // With two marks, the later one, at index 5, is taken.
    QTest::newRow("title holding one too") << "A###B###_1204_2026_1830_0060QV.mpg" << 5;
    // A mark inside the title that does not stand directly before the suffix is not counted, so
    // the result is -1.
    QTest::newRow("once, title holding one") << "A###B_1204_2026_1830_0060QV.mpg" << -1;
    // Without a date suffix, a mark directly before ".mpg" is still found.
    QTest::newRow("another form") << "clip###.mpg" << 4;
    QTest::newRow("none") << "News_1204_2026_1830_0060QV.mpg" << -1;
}

void TestRecorderCore::recurringMark()
{
    QFETCH(QString, name);
    QTEST(int(recurringMarkAt(name)), "at");
}

void TestRecorderCore::numbersCountUpFrom001()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("News###_1204_2026_1830_0060QV.mpg");
    {
        RecordingFile first(dir.path(), name);
        // The "###" mark is replaced by a three-digit number, starting at 001.
        QCOMPARE(QFileInfo(first.path()).fileName(), QStringLiteral("News001_1204_2026_1830_0060QV.mpg"));
        // A second run while the first still records takes the next number.
        RecordingFile second(dir.path(), name);
        // The first file still exists, so this one takes 002.
        QCOMPARE(QFileInfo(second.path()).fileName(), QStringLiteral("News002_1204_2026_1830_0060QV.mpg"));
    }
    // Once both objects are gone, News002 is still on disk. Removing News001 frees number 001
    // again.
    QFile::remove(dir.filePath(QStringLiteral("News001_1204_2026_1830_0060QV.mpg")));
    RecordingFile third(dir.path(), name);
    // The lowest free number is taken, not one past the highest, so 001 is reused while 002 still
    // exists.
    QCOMPARE(QFileInfo(third.path()).fileName(), QStringLiteral("News001_1204_2026_1830_0060QV.mpg"));
}

void TestRecorderCore::existingFileIsNotOverwritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("News_1204_2026_1830_0060QV.mpg"));
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("an earlier recording");
    existing.close();
    try {
        RecordingFile file(dir.path(), QStringLiteral("News_1204_2026_1830_0060QV.mpg"));
        // Reached only if the constructor returned. When the name is taken, it must throw instead.
        QFAIL("an existing file was opened");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QLatin1String("exists already")), qPrintable(e.message()));
    }
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The earlier content is unchanged, so the refused attempt neither truncated the file nor
    // wrote into it.
    QCOMPARE(existing.readAll(), QByteArray("an earlier recording"));

    // A link planted under the name is not followed either.
    const QString target = dir.filePath(QStringLiteral("target"));
    // The link points at a file that does not exist yet, so opening through it would create
    // "target".
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("Link.mpg"))));
    QVERIFY_THROWS_EXCEPTION(PlatformError, RecordingFile(dir.path(), QStringLiteral("Link.mpg")));
    // The target is still absent, so the name was refused without creating anything at the link's
    // end.
    QVERIFY(!QFile::exists(target));
}

void TestRecorderCore::libraryProblems_data()
{
    // This is a name inside the temporary folder. The test makes "file" a plain file and "locked"
    // a folder with read and search but no write permission, and leaves "nowhere" absent.
    QTest::addColumn<QString>("folder"); // in the temporary folder
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "nowhere" << "does not exist";
    QTest::newRow("a file") << "file" << "is not a folder";
    QTest::newRow("not writable") << "locked" << "cannot write in the library folder";
}

void TestRecorderCore::libraryProblems()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    // Permission bits do not hold back root, so the "locked" row could not fail as expected.
    if (folder == QLatin1String("locked") && ::geteuid() == 0)
        QSKIP("root writes into a folder without write permission");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
    try {
        RecordingFile f(dir.filePath(folder), QStringLiteral("News.mpg"));
        QFAIL("a file was made");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The message must also contain the full folder path, so it shows which folder is at
        // fault.
        QVERIFY2(e.message().contains(dir.filePath(folder)), qPrintable(e.message()));
    }
    // Gives the owner write permission back, so "locked" is an ordinary folder again when
    // QTemporaryDir removes the tree.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestRecorderCore::fileIsLockedWhileOpen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto file = std::make_unique<RecordingFile>(dir.path(), QStringLiteral("News.mpg"));
    const QByteArray path = QFile::encodeName(file->path());
    // This opens a second, independent descriptor. flock locks belong to the open file
    // description, so this one conflicts with the recording's lock even within the same process.
    const int other = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    // LOCK_NB makes flock fail at once with EWOULDBLOCK instead of waiting. A refused shared lock
    // means the recording holds an exclusive one.
    QCOMPARE(::flock(other, LOCK_SH | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);
    file->close();
    // close() releases the lock before the object is destroyed, so the shared lock now succeeds.
    QCOMPARE(::flock(other, LOCK_SH | LOCK_NB), 0);
    ::close(other);
}

void TestRecorderCore::mpegStart_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("mpeg");
    // 00 00 01 BA is the MPEG program stream pack header. 0x47 in the next row is the transport
    // stream sync byte.
    QTest::newRow("program stream") << QByteArray("\x00\x00\x01\xba", 4) << true;
    QTest::newRow("transport stream") << QByteArray("\x47\x40\x00\x10", 4) << true;
    // A bare sequence-header start code, 00 00 01 B3, is not accepted, so an elementary video
    // stream does not count here.
    QTest::newRow("video start code only") << QByteArray("\x00\x00\x01\xb3", 4) << false;
    QTest::newRow("text") << QByteArray("RIFF") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestRecorderCore::mpegStart()
{
    QFETCH(QByteArray, head);
    QTEST(looksLikeMpeg(head), "mpeg");
}

void TestRecorderCore::backendChoice_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("frontends");
    QTest::addColumn<QStringList>("videos");
    QTest::addColumn<QString>("chosen"); // or the start of the error
    const QStringList dvb{"/dev/dvb/adapter0/frontend0"};
    const QStringList video{"/dev/video0"};
    // With "auto", a DVB frontend wins over a video device.
    QTest::newRow("auto prefers DVB") << "auto" << dvb << video << "dvb";
    // An empty key acts as auto. Without a frontend, the video device gives v4l2.
    QTest::newRow("no key is auto") << "" << QStringList() << video << "v4l2";
    // Names match without regard to case, as "AUTO" here and "Test" below show.
    QTest::newRow("auto in capitals") << "AUTO" << dvb << QStringList() << "dvb";
    QTest::newRow("auto without a card") << "auto" << QStringList() << QStringList() << "error: no TV card was found";
    // An explicit v4l2 is taken even when only a DVB frontend is present.
    QTest::newRow("v4l2 whatever is there") << "v4l2" << dvb << QStringList() << "v4l2";
    QTest::newRow("test") << "Test" << dvb << video << "test";
    // Errors are checked by their start only. An unknown name is reported with the key and the
    // value as written.
    QTest::newRow("unknown") << "wintv" << dvb << video << "error: the [Recorder] key Backend=wintv";
}

void TestRecorderCore::backendChoice()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, frontends);
    QFETCH(QStringList, videos);
    QFETCH(QString, chosen);
    const BackendChoice c = chooseBackend(configured, Hardware{frontends, videos});
    if (chosen.startsWith(QLatin1String("error: "))) {
        // mid(7) strips the 7 characters of "error: ", leaving only the expected start of the
        // message to compare.
        QVERIFY2(c.error.startsWith(chosen.mid(7)), qPrintable(c.error));
        return;
    }
    QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
    QCOMPARE(backendName(c.backend), chosen);
}

void TestRecorderCore::recorderKeysRead()
{
    const QMap<QString, QString> stored{{"Backend", "v4l2"}, {"Device", "/dev/video1"}, {"Audio", "Error"},
                                        {"ExternalTunerCommand", "irsend SEND_ONCE box"}};
    // The lookup stands in for the settings store. Any key or section not in the map answers "no
    // data".
    const RecorderConfig c = readRecorderConfig([&](const QString &section, const QString &key) {
        return section == RecorderSection ? stored.value(key, QStringLiteral("no data")) : QStringLiteral("no data");
    });
    QCOMPARE(c.backend, QStringLiteral("v4l2"));
    QCOMPARE(c.device, QStringLiteral("/dev/video1"));
    // "Error", stored under Audio, reads as an empty string. So does Format, which the map lacks
    // and which therefore answers "no data".
    QCOMPARE(c.audio, QString()); // an empty value counts as not set
    QCOMPARE(c.format, QString());
    QCOMPARE(c.externalTunerCommand, QStringLiteral("irsend SEND_ONCE box"));
    // The reader knows nine keys in the recorder section.
    QCOMPARE(recorderKeys().size(), 9);
}

void TestRecorderCore::dvbService_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("service"); // empty: none
    QTest::addColumn<bool>("zap");
    // Each service is a bracketed section with tab-indented KEY = value lines. "Kids" has no
    // VCHANNEL.
    const QByteArray v5 = "[Das Erste HD]\n\tSERVICE_ID = 10301\n\tVCHANNEL = 1\n\tFREQUENCY = 11493750\n"
                          "[News 24]\n\tSERVICE_ID = 28006\n\tVCHANNEL = 12\n"
                          "[Kids]\n\tSERVICE_ID = 28007\n";
    // "12" matches VCHANNEL = 12 even though News 24 is only the second section.
    QTest::newRow("by VCHANNEL") << v5 << "12" << "News 24" << false;
    QTest::newRow("VCHANNEL first") << v5 << "1" << "Das Erste HD" << false;
    // No section has VCHANNEL = 3, so the number falls back to a 1-based place, and the third
    // section is Kids.
    QTest::newRow("by place") << v5 << "3" << "Kids" << false;
    QTest::newRow("not there") << v5 << "4" << "" << false;
    QTest::newRow("not a number") << v5 << "x" << "" << false;
    // Each service is one colon-separated line. The comment line and the blank line are not
    // counted as places, so "2" is BBC TWO.
    const QByteArray zap = "# tzap\nBBC ONE:505833330:INVERSION_AUTO:BANDWIDTH_8_MHZ:FEC_3_4:FEC_3_4:QAM_16:"
                           "TRANSMISSION_MODE_2K:GUARD_INTERVAL_1_32:HIERARCHY_NONE:600:601:4173\n\n"
                           "BBC TWO:505833330:INVERSION_AUTO:BANDWIDTH_8_MHZ:FEC_3_4:FEC_3_4:QAM_16:"
                           "TRANSMISSION_MODE_2K:GUARD_INTERVAL_1_32:HIERARCHY_NONE:610:611:4287\n";
    QTest::newRow("zap format by place") << zap << "2" << "BBC TWO" << true;
    QTest::newRow("zap format, beyond") << zap << "3" << "" << true;
    QTest::newRow("empty file") << QByteArray() << "1" << "" << false;
}

void TestRecorderCore::dvbService()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, channel);
    QFETCH(QString, service);
    const auto found = dvbServiceFor(conf, channel);
    if (service.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->name, service);
    QTEST(found->zapFormat, "zap");
}

void TestRecorderCore::dvbAdapter_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("adapter"); // -1: unreadable
    // An empty device means adapter 0. A plain number, or a path ending in adapterN with or
    // without a trailing slash, gives N.
    QTest::newRow("not set") << "" << 0;
    QTest::newRow("number") << "1" << 1;
    QTest::newRow("path") << "/dev/dvb/adapter2" << 2;
    QTest::newRow("path with slash") << "/dev/dvb/adapter2/" << 2;
    // A path of any other kind gives no adapter, shown here as -1 through value_or.
    QTest::newRow("video device") << "/dev/video0" << -1;
}

void TestRecorderCore::dvbAdapter()
{
    QFETCH(QString, device);
    QTEST(dvbAdapterOf(device).value_or(-1), "adapter");
}

void TestRecorderCore::cardFormat_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("mpeg");
    // The answer lists the card's capture format. A Pixel Format of 'MPEG' means the card itself
    // delivers MPEG.
    QTest::newRow("MPEG encoder card") << QByteArray("Format Video Capture:\n\tWidth/Height      : 720/576\n"
                                                     "\tPixel Format      : 'MPEG' (MPEG-1/2/4)\n")
                                       << true;
    QTest::newRow("raw frames") << QByteArray("Format Video Capture:\n\tPixel Format      : 'YUYV' (YUYV 4:2:2)\n")
                                << false;
    QTest::newRow("no answer") << QByteArray() << false;
}

void TestRecorderCore::cardFormat()
{
    QFETCH(QByteArray, answer);
    QTEST(deliversMpeg(answer), "mpeg");
}

void TestRecorderCore::duration_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<double>("seconds"); // -1: none
    // The answer is a number of seconds on one line. "N/A" and an empty answer give no duration.
    QTest::newRow("seconds") << QByteArray("3.010022\n") << 3.010022;
    QTest::newRow("not available") << QByteArray("N/A\n") << -1.0;
    QTest::newRow("nothing") << QByteArray() << -1.0;
}

void TestRecorderCore::duration()
{
    QFETCH(QByteArray, answer);
    QTEST(durationOf(answer).value_or(-1.0), "seconds");
}

void TestRecorderCore::storeRefusal_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("emptyAllowed");
    QTest::addColumn<QString>("refusal"); // a part of it; empty when the value is kept
    QTest::newRow("plain path") << "/srv/tv" << false << "";
    // "/" plus 98 letters is 99 characters and passes. One more letter is refused with a message
    // naming the 99-character limit.
    QTest::newRow("99 characters") << "/" + QString(98, u'a') << false << "";
    QTest::newRow("100 characters") << "/" + QString(99, u'a') << false << "99 characters";
    // Only characters 32 to 126 are accepted, so é and a tab are refused alike.
    QTest::newRow("accented letter") << QString::fromUtf8("/home/ann/Vid\xc3\xa9os") << false << "32 to 126";
    QTest::newRow("tab") << "a\tb" << false << "32 to 126";
    QTest::newRow("trailing blank") << "/srv/tv " << false << "blanks";
    // A value wrapped in a pair of double or single quotes is refused, while a lone quote passes.
    QTest::newRow("quoted") << "\"-c\"" << false << "quotes";
    QTest::newRow("single quotes") << "'x'" << false << "quotes";
    QTest::newRow("one quote") << "\"x" << false << "";
    // An empty value is refused, with a message that mentions "Error", unless the caller allows
    // empty values.
    QTest::newRow("empty") << "" << false << "\"Error\"";
    QTest::newRow("empty where allowed") << "" << true << "";
}

void TestRecorderCore::storeRefusal()
{
    QFETCH(QString, value);
    QFETCH(bool, emptyAllowed);
    QFETCH(QString, refusal);
    // The namespace is named because this slot is also called storeRefusal and would hide the free
    // function inside the member.
    const QString said = recorder::storeRefusal(value, emptyAllowed);
    if (refusal.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(refusal), qPrintable(said));
}

// Builds a main that runs every slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestRecorderCore)
#include "tst_recordercore.moc"
