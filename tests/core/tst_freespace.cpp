// The free-space caption of the library's drive, and the volume a library folder lies on.
#include "freespace.h"
#include "volume.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;

class TestFreeSpace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void caption_data();
    void caption();
    void recordingRoom_data();
    void recordingRoom();
    void volumeOfAFolder();
    void volumeOfAMissingFolder();
    void noVolume_data();
    void noVolume();
};

void TestFreeSpace::caption_data()
{
    QTest::addColumn<QString>("libPath");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("caption");

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("gigabytes of 1,024,000,000 bytes")
        << "d:\\videos" << "/" << qint64(12345678901) << us << "Drive D: Free Space: 12.06 GB";
    QTest::newRow("megabytes of 1,024,000 bytes")
        << "d:\\videos" << "/" << qint64(524288000) << us << "Drive D: Free Space: 512.00 MB";
    QTest::newRow("exactly 1,000,000,000 bytes: still megabytes")
        << "d:\\videos" << "/" << qint64(1000000000) << us << "Drive D: Free Space: 976.56 MB";
    QTest::newRow("one byte more: gigabytes")
        << "d:\\videos" << "/" << qint64(1000000001) << us << "Drive D: Free Space: 0.98 GB";
    QTest::newRow("upper-case drive letter") << "E:\\tv" << "/" << qint64(0) << us << "Drive E: Free Space: 0.00 MB";
    QTest::newRow("a folder: its volume's mount point")
        << "/srv/recordings/news" << "/srv" << qint64(12345678901) << us << "Drive /srv Free Space: 12.06 GB";
    QTest::newRow("the root volume") << "/home/ann/Videos" << "/" << qint64(524288000) << us
                                     << "Drive / Free Space: 512.00 MB";
    QTest::newRow("mount point keeps its case")
        << "/media/Ann/TV" << "/media/Ann/TV" << qint64(2048000) << us << "Drive /media/Ann/TV Free Space: 2.00 MB";
    QTest::newRow("the user's number format") << "d:\\videos" << "/" << qint64(12345678901) << german
                                              << "Drive D: Free Space: 12,06 GB";
    QTest::newRow("grouping in the user's format")
        << "/" << "/" << qint64(5000000000000) << us << "Drive / Free Space: 4,882.81 GB";
}

void TestFreeSpace::recordingRoom_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<double>("rate"); // bytes a second
    QTest::addColumn<QString>("left");
    QTest::newRow("whole hours and minutes, rounded down")
        << qint64(750000) * (3600 * 12 + 60 * 5 + 59) << 750000.0 << "about 12 h 5 min of recording left";
    QTest::newRow("less than a minute") << qint64(700000) << 750000.0 << "about 0 h 0 min of recording left";
    QTest::newRow("a full drive") << qint64(0) << 750000.0 << "about 0 h 0 min of recording left";
    QTest::newRow("no rate says nothing") << qint64(1000000000) << 0.0 << "";
}

void TestFreeSpace::recordingRoom()
{
    QFETCH(qint64, freeBytes);
    QFETCH(double, rate);
    QTEST(recordingLeftText(freeBytes, rate), "left");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(weekNeedText(qint64(3276800000), us), QStringLiteral("next 7 days need 3.20 GB"));
    QCOMPARE(weekNeedText(0, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("next 7 days need 0,00 GB"));
}

void TestFreeSpace::caption()
{
    QFETCH(QString, libPath);
    QFETCH(QString, mountPoint);
    QFETCH(qint64, freeBytes);
    QFETCH(QLocale, locale);
    QTEST(freeSpaceCaption(libPath, mountPoint, freeBytes, locale), "caption");
}

void TestFreeSpace::volumeOfAFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::optional<Volume> volume = volumeOf(dir.path());
    QVERIFY(volume);
    const QStorageInfo expected(dir.path());
    QCOMPARE(volume->mountPoint, expected.rootPath());
    QVERIFY(volume->bytesAvailable > 0);
}

void TestFreeSpace::volumeOfAMissingFolder()
{
    // A library folder that is gone is measured on the nearest folder that exists above it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::optional<Volume> volume = volumeOf(dir.filePath(QStringLiteral("gone/deeper/still")));
    QVERIFY(volume);
    QCOMPARE(volume->mountPoint, QStorageInfo(dir.path()).rootPath());
}

void TestFreeSpace::noVolume_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("a drive letter") << QStringLiteral("d:\\videos");
    QTest::newRow("relative") << QStringLiteral("videos/news");
}

void TestFreeSpace::noVolume()
{
    QFETCH(QString, path);
    QVERIFY(!volumeOf(path));
}

QTEST_APPLESS_MAIN(TestFreeSpace)
#include "tst_freespace.moc"
