// The keys of a TV's remote (HDMI-CEC codes) and of an infrared one (lircd's key names) as the
// program's keys, and the LIRC socket read as lircd writes it.
#include "lircremote.h"
#include "lircstandin.h"
#include "remotekeymap.h"

#include <libcec/cectypes.h>

#include <QSignalSpy>
#include <QtTest>

using namespace qvpvr;

// The declaration lets the spied key signal's argument be read back with value<RemoteKey>().
Q_DECLARE_METATYPE(qvpvr::RemoteKey)

class TestRemoteInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cecCodes_data();
    void cecCodes();
    void lircNames_data();
    void lircNames();
    void lircLines();
    void noLircd();
};

void TestRemoteInput::cecCodes_data()
{
    using namespace CEC;
    // Each row gives a CEC code, the expected Qt key, and the key's text. OK carries "\r", Back
    // carries "\x1b", digits carry themselves, and every other key has empty text.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("up") << int(CEC_USER_CONTROL_CODE_UP) << int(Qt::Key_Up) << QString();
    QTest::newRow("down") << int(CEC_USER_CONTROL_CODE_DOWN) << int(Qt::Key_Down) << QString();
    QTest::newRow("left") << int(CEC_USER_CONTROL_CODE_LEFT) << int(Qt::Key_Left) << QString();
    QTest::newRow("right") << int(CEC_USER_CONTROL_CODE_RIGHT) << int(Qt::Key_Right) << QString();
    // Several codes share one key: select and enter give Return, exit and return give Escape, and
    // red, blue and root menu all give Menu.
    QTest::newRow("select is OK") << int(CEC_USER_CONTROL_CODE_SELECT) << int(Qt::Key_Return) << QStringLiteral("\r");
    QTest::newRow("enter is OK") << int(CEC_USER_CONTROL_CODE_ENTER) << int(Qt::Key_Return) << QStringLiteral("\r");
    QTest::newRow("exit is Back") << int(CEC_USER_CONTROL_CODE_EXIT) << int(Qt::Key_Escape) << QStringLiteral("\x1b");
    QTest::newRow("return is Back") << int(CEC_USER_CONTROL_CODE_AN_RETURN) << int(Qt::Key_Escape) << QStringLiteral("\x1b");
    QTest::newRow("0") << int(CEC_USER_CONTROL_CODE_NUMBER0) << int(Qt::Key_0) << QStringLiteral("0");
    QTest::newRow("7") << int(CEC_USER_CONTROL_CODE_NUMBER7) << int(Qt::Key_7) << QStringLiteral("7");
    QTest::newRow("9") << int(CEC_USER_CONTROL_CODE_NUMBER9) << int(Qt::Key_9) << QStringLiteral("9");
    QTest::newRow("red is Menu") << int(CEC_USER_CONTROL_CODE_F2_RED) << int(Qt::Key_Menu) << QString();
    QTest::newRow("blue is Menu") << int(CEC_USER_CONTROL_CODE_F1_BLUE) << int(Qt::Key_Menu) << QString();
    QTest::newRow("root menu") << int(CEC_USER_CONTROL_CODE_ROOT_MENU) << int(Qt::Key_Menu) << QString();
    QTest::newRow("play") << int(CEC_USER_CONTROL_CODE_PLAY) << int(Qt::Key_MediaPlay) << QString();
    QTest::newRow("pause") << int(CEC_USER_CONTROL_CODE_PAUSE) << int(Qt::Key_MediaPause) << QString();
    QTest::newRow("pause-play") << int(CEC_USER_CONTROL_CODE_PAUSE_PLAY_FUNCTION) << int(Qt::Key_MediaTogglePlayPause)
                                << QString();
    QTest::newRow("stop") << int(CEC_USER_CONTROL_CODE_STOP) << int(Qt::Key_MediaStop) << QString();
    QTest::newRow("rewind") << int(CEC_USER_CONTROL_CODE_REWIND) << int(Qt::Key_AudioRewind) << QString();
    QTest::newRow("fast forward") << int(CEC_USER_CONTROL_CODE_FAST_FORWARD) << int(Qt::Key_AudioForward) << QString();
    QTest::newRow("volume up") << int(CEC_USER_CONTROL_CODE_VOLUME_UP) << int(Qt::Key_VolumeUp) << QString();
    QTest::newRow("mute") << int(CEC_USER_CONTROL_CODE_MUTE) << int(Qt::Key_VolumeMute) << QString();
    QTest::newRow("channel up") << int(CEC_USER_CONTROL_CODE_CHANNEL_UP) << int(Qt::Key_PageUp) << QString();
    // A key of 0 means the code gives the program nothing.
    QTest::newRow("power is not ours") << int(CEC_USER_CONTROL_CODE_POWER) << 0 << QString();
    QTest::newRow("unknown") << int(CEC_USER_CONTROL_CODE_UNKNOWN) << 0 << QString();
}

void TestRemoteInput::cecCodes()
{
    QFETCH(int, code);
    QFETCH(int, key);
    QFETCH(QString, text);
    const RemoteKey got = keyForCecCode(code);
    // Both the key and its text must match the row.
    QCOMPARE(got.key, key);
    QCOMPARE(got.text, text);
}

void TestRemoteInput::lircNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("repeats");
    // The repeats column is true only for the arrow and volume names, meaning those keys act again
    // while held.
    QTest::newRow("up") << QByteArray("KEY_UP") << int(Qt::Key_Up) << true;
    QTest::newRow("right") << QByteArray("KEY_RIGHT") << int(Qt::Key_Right) << true;
    QTest::newRow("ok") << QByteArray("KEY_OK") << int(Qt::Key_Return) << false;
    QTest::newRow("select") << QByteArray("KEY_SELECT") << int(Qt::Key_Return) << false;
    QTest::newRow("back") << QByteArray("KEY_BACK") << int(Qt::Key_Escape) << false;
    QTest::newRow("exit") << QByteArray("KEY_EXIT") << int(Qt::Key_Escape) << false;
    QTest::newRow("digit") << QByteArray("KEY_4") << int(Qt::Key_4) << false;
    QTest::newRow("numeric digit") << QByteArray("KEY_NUMERIC_0") << int(Qt::Key_0) << false;
    QTest::newRow("red") << QByteArray("KEY_RED") << int(Qt::Key_Menu) << false;
    QTest::newRow("play/pause") << QByteArray("KEY_PLAYPAUSE") << int(Qt::Key_MediaTogglePlayPause) << false;
    QTest::newRow("stop") << QByteArray("KEY_STOP") << int(Qt::Key_MediaStop) << false;
    QTest::newRow("volume down") << QByteArray("KEY_VOLUMEDOWN") << int(Qt::Key_VolumeDown) << true;
    // Names are matched exactly: KEY_10 is not a digit and lower case matches nothing.
    QTest::newRow("KEY_10 is no digit") << QByteArray("KEY_10") << 0 << false;
    QTest::newRow("lower case is not lircd's") << QByteArray("key_up") << 0 << false;
    QTest::newRow("power is not ours") << QByteArray("KEY_POWER") << 0 << false;
}

void TestRemoteInput::lircNames()
{
    QFETCH(QByteArray, name);
    QFETCH(int, key);
    QFETCH(bool, repeats);
    const RemoteKey got = keyForLircName(QByteArrayView(name));
    QCOMPARE(got.key, key);
    // The repeat flag is checked only for names that give a key.
    if (key)
        QCOMPARE(got.repeats, repeats);
}

void TestRemoteInput::lircLines()
{
    test::LircStandIn lircd;
    LircRemote remote(lircd.socketPath());
    QSignalSpy keys(&remote, &LircRemote::key);
    QSignalSpy said(&remote, &LircRemote::message);
    remote.start();
    QVERIFY(remote.isConnected());
    QVERIFY(lircd.accept());
    QCOMPARE(said.count(), 1);

    lircd.key("KEY_DOWN");
    lircd.key("KEY_DOWN", 1);  // held: it goes on
    lircd.key("KEY_OK", 1);    // a held OK is one OK, not many
    lircd.key("KEY_POWER");    // not the program's
    lircd.send("BEGIN\nSIGHUP\nEND\n"); // lircd's own messages
    lircd.send("0000 zz KEY_UP r\n");   // no repeat count
    lircd.send("000000037ff07bef 00 KEY_");
    lircd.send("OK Hauppauge_350\n"); // a line in two pieces
    // Only three keys are expected: the first KEY_DOWN, its held repeat, and the KEY_OK joined
    // from two pieces. The held OK, KEY_POWER, lircd's SIGHUP block and the line with "zz" in
    // place of a count give nothing.
    QTRY_COMPARE(keys.count(), 3);
    // Pairs each key with the signal's second argument, the held flag.
    const auto at = [&keys](int i) {
        return std::pair(keys.at(i).at(0).value<RemoteKey>().key, keys.at(i).at(1).toBool());
    };
    QCOMPARE(at(0), std::pair(int(Qt::Key_Down), false));
    QCOMPARE(at(1), std::pair(int(Qt::Key_Down), true));
    QCOMPARE(at(2), std::pair(int(Qt::Key_Return), false));

    // lircd goes: said once, and the program goes on without it.
    lircd.hangUp();
    // Once lircd hangs up, the remote drops its connection and reports one more message, and that
    // message mentions "closed".
    QTRY_VERIFY(!remote.isConnected());
    QCOMPARE(said.count(), 2);
    QVERIFY(said.last().first().toString().contains(QStringLiteral("closed")));
}

void TestRemoteInput::noLircd()
{
    QTemporaryDir folder;
    // The path points into an empty folder, so there is no socket to reach.
    LircRemote remote(folder.filePath(QStringLiteral("lircd")));
    QSignalSpy said(&remote, &LircRemote::message);
    remote.start();
    QVERIFY(!remote.isConnected());
    // A missing lircd gives one message and no connection; start does not fail.
    QCOMPARE(said.count(), 1);
    QVERIFY2(said.first().first().toString().startsWith(QStringLiteral("lirc: no lircd at ")),
             qPrintable(said.first().first().toString()));
}

QTEST_GUILESS_MAIN(TestRemoteInput)
#include "tst_remoteinput.moc"
