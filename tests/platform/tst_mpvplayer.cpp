// The libmpv player through the Player interface, on clips the test makes, with null audio and
// video output: opening, transport, exact seeks, volume, files it cannot play and a recording
// that is still being written.
#include "clips.h"
#include "mpvplayer.h"

#include <QFile>
#include <QLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qvpvr;

class tst_mpvplayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_clip; // 60 seconds, MPEG-2 program stream
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<Player> m_player;

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // Opens a file and waits until it plays.
    void openAndWait(const QString &file)
    {
        QSignalSpy changed(m_player.get(), &Player::MediaChange);
        QSignalSpy shown(m_player.get(), &Player::FirstFrame);
        m_player->setUrl(file);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        QCOMPARE(changed.count(), 1);
    }
    // Waits until a seek has landed and the player reports where.
    static bool near(double actual, double expected, double within = 0.05)
    {
        return std::abs(actual - expected) <= within;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = path("clip.mpg");
        QVERIFY(test::makeMpegClip(m_clip, 60));
    }

    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(320, 240);
        m_player = makeMpvPlayer(PlayerRole::Full, m_host.get(), MpvSettings{false, QStringLiteral("null")});
        m_player->widget()->setGeometry(0, 0, 320, 240);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        m_player.reset();
        m_host.reset();
    }

    void opensAndPlaysByItself()
    {
        QCOMPARE(m_player->playState(), PlayState::Undefined);
        openAndWait(m_clip);
        QCOMPARE(m_player->url(), m_clip);
        QVERIFY2(near(m_player->duration(), 60, 0.5), qPrintable(QString::number(m_player->duration())));
        QCOMPARE(m_player->volume(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->currentPosition() > 0.1, 10000);
        QCOMPARE(m_player->playState(), PlayState::Playing);
    }

    void transport()
    {
        openAndWait(m_clip);
        m_player->pause();
        QCOMPARE(m_player->playState(), PlayState::Paused);
        m_player->play();
        QCOMPARE(m_player->playState(), PlayState::Playing);
        m_player->stop();
        QCOMPARE(m_player->playState(), PlayState::Stopped);
        QTRY_VERIFY_WITH_TIMEOUT(near(m_player->currentPosition(), 0), 10000);
        QCOMPARE(m_player->url(), m_clip); // a stopped file stays open
        m_player->play();
        QCOMPARE(m_player->playState(), PlayState::Playing);
        m_player->close();
        QCOMPARE(m_player->playState(), PlayState::Undefined);
        QCOMPARE(m_player->url(), QString());
    }

    void exactSeeks()
    {
        openAndWait(m_clip);
        m_player->pause();
        for (double target : {10.0, 40.0, 10.0, 0.0}) {
            m_player->setCurrentPosition(target);
            QCOMPARE(m_player->currentPosition(), target); // at once, so that skips add up
            QTRY_VERIFY2_WITH_TIMEOUT(near(m_player->currentPosition(), target),
                                      qPrintable(QString::number(m_player->currentPosition())), 10000);
        }
        // Past either end lands on the end.
        m_player->setCurrentPosition(-30);
        QCOMPARE(m_player->currentPosition(), 0.0);
        m_player->setCurrentPosition(1000);
        QVERIFY(m_player->currentPosition() <= m_player->duration());
    }

    void seekWhileOpening()
    {
        QSignalSpy shown(m_player.get(), &Player::FirstFrame);
        m_player->setUrl(m_clip);
        m_player->setCurrentPosition(20); // the file is not open yet
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        m_player->pause();
        QTRY_VERIFY2_WITH_TIMEOUT(m_player->currentPosition() >= 20 && m_player->currentPosition() < 21,
                                  qPrintable(QString::number(m_player->currentPosition())), 10000);
    }

    void volumeAndMute_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        QTest::newRow("in range") << 35 << 35;
        QTest::newRow("above") << 105 << 100;
        QTest::newRow("below") << -5 << 0;
    }
    void volumeAndMute()
    {
        QFETCH(int, written);
        QFETCH(int, read);
        m_player->setVolume(written);
        QCOMPARE(m_player->volume(), read);
        QVERIFY(!m_player->mute());
        m_player->setMute(true);
        QVERIFY(m_player->mute());
    }

    void unplayableFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a video") << QByteArray("This is a shopping list, not a recording.\n").repeated(50);
        QTest::newRow("empty") << QByteArray();
        // Lists in disguise: the player follows no name or address written in a file, not even
        // one of a video it would play.
        const QByteArray clipPath = QFile::encodeName(m_clip);
        QTest::newRow("playlist") << "#EXTM3U\n#EXTINF:60,\n" + clipPath + "\nhttp://127.0.0.1:9/a.mpg\n";
        QTest::newRow("mpv EDL") << "# mpv EDL v0\n" + clipPath + ",0,10\n";
        QFile clip(m_clip);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        QTest::newRow("cut short") << clip.read(200); // the stream begins, no picture does
    }
    void unplayableFile()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path("broken.mpg");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
        out.close();
        QSignalSpy failed(m_player.get(), &Player::MediaError);
        m_player->setUrl(file);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(m_player->playState(), PlayState::Undefined);
        // The player goes on to the next file.
        openAndWait(m_clip);
    }

    void recordingStillWritten()
    {
        // The first part of a recording, locked as the recorder locks it, grows while it plays.
        QFile whole(m_clip);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString file = path("growing.mpg");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(::flock(out.handle(), LOCK_EX | LOCK_NB), 0);
        const qsizetype part = bytes.size() / 20; // about three seconds
        QCOMPARE(out.write(bytes.left(part)), part);
        QVERIFY(out.flush());
        QVERIFY(fileBeingWritten(file));

        qsizetype written = part;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            const qsizetype chunk = std::min<qsizetype>(bytes.size() / 60, bytes.size() - written);
            out.write(bytes.mid(written, chunk));
            out.flush();
            written += chunk;
        });
        writer.start(250); // a second of video each time: faster than it plays
        openAndWait(file);
        QTRY_VERIFY2_WITH_TIMEOUT(m_player->currentPosition() > 6,
                                  qPrintable(QString::number(m_player->currentPosition())), 30000);
        QCOMPARE(m_player->playState(), PlayState::Playing);
        writer.stop();
        out.close(); // the lock goes with it
        QVERIFY(!fileBeingWritten(file));
    }

    void fullScreenAndEscape()
    {
        openAndWait(m_clip);
        m_player->setFullScreen(true);
        QVERIFY(m_player->fullScreen());
        QWidget *box = m_player->widget();
        QVERIFY(box->isWindow());
        QVERIFY(QTest::qWaitForWindowActive(box));
        // As a window, the box's layout gives it the controls' minimum size;
        // back in its place it must still fit the slot it came from.
        box->layout()->invalidate();
        box->layout()->activate();
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!m_player->fullScreen());
        QVERIFY(!box->isWindow());
        QCOMPARE(box->parentWidget(), m_host.get());
        QTRY_COMPARE_WITH_TIMEOUT(box->geometry(), QRect(0, 0, 320, 240), 10000); // laid out again in the host
    }

    void mouseEvents()
    {
        QSignalSpy clicks(m_player.get(), &Player::Click);
        QSignalSpy doubles(m_player.get(), &Player::DoubleClick);
        QSignalSpy downs(m_player.get(), &Player::MouseDown);
        auto *picture = m_player->widget()->findChild<QWidget *>(QStringLiteral("picture"));
        QVERIFY(picture);
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(downs.count(), 1);
        QCOMPARE(downs.first().first().value<Qt::MouseButton>(), Qt::LeftButton);
        QTest::mouseDClick(picture, Qt::LeftButton);
        QCOMPARE(doubles.count(), 1);
        QCOMPARE(clicks.count(), 1); // the release that ends a double-click is no click
        QTest::mouseClick(picture, Qt::RightButton);
        QCOMPARE(clicks.count(), 1); // the right button is no click
        QCOMPARE(downs.last().first().value<Qt::MouseButton>(), Qt::RightButton);
    }
    void noSoundDeviceStillPlays()
    {
        // A PC without a sound card or sound server: the video plays to its end, silently, and
        // nothing says it cannot be played.
        const QByteArray pulse = qgetenv("PULSE_SERVER"), alsa = qgetenv("ALSA_CONFIG_PATH");
        qputenv("PULSE_SERVER", "unix:" + path("no-sound-server").toUtf8());
        qputenv("ALSA_CONFIG_PATH", path("no-alsa.conf").toUtf8());
        const QString clip = path("short.mpg");
        QVERIFY(test::makeMpegClip(clip, 3));
        auto player = makeMpvPlayer(PlayerRole::Full, m_host.get(), MpvSettings{false, QString()});
        QSignalSpy failed(player.get(), &Player::MediaError);
        QTest::ignoreMessage(QtWarningMsg, "mpv: no sound device could be opened; the video plays without sound");
        player->setUrl(clip);
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Stopped, 20000); // at its end
        QCOMPARE(failed.count(), 0);
        pulse.isNull() ? qunsetenv("PULSE_SERVER") : qputenv("PULSE_SERVER", pulse);
        alsa.isNull() ? qunsetenv("ALSA_CONFIG_PATH") : qputenv("ALSA_CONFIG_PATH", alsa);
    }
};

QTEST_MAIN(tst_mpvplayer)
#include "tst_mpvplayer.moc"
