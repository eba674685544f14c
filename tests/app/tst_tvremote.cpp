// An infrared remote through lircd drives the main window as the keyboard does: the side menu,
// the library, the player and back. The keys go through the window system's input, as lircd's
// reach the program.
#include "fakeplayer.h"
#include "libraryfixture.h"
#include "lircremote.h"
#include "lircstandin.h"
#include "remotekeypress.h"

#include <QListWidget>

using namespace qvpvr;
using namespace qvpvr::test;

class TestTvRemote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sideMenuLibraryAndPlayer();
};

void TestTvRemote::sideMenuLibraryAndPlayer()
{
    LibraryWindow f;
    f.put(kNews);
    QVERIFY(f.open());
    LircStandIn lircd;
    LircRemote remote(lircd.socketPath());
    connect(&remote, &LircRemote::key, &remote, [](const RemoteKey &key, bool autoRepeat) { pressRemoteKey(key, autoRepeat); });
    remote.start();
    QVERIFY(lircd.accept());

    // The side menu: two entries a row, the remote starts on the first; Library mode is the fifth.
    QListWidget *menu = f.child<QListWidget>("ListView2");
    QCOMPARE(QApplication::focusWidget(), menu);
    QCOMPARE(menu->currentRow(), 0);
    lircd.key("KEY_DOWN");
    QTRY_COMPARE(menu->currentRow(), 2);
    lircd.key("KEY_DOWN");
    QTRY_COMPARE(menu->currentRow(), 4);
    lircd.key("KEY_OK");
    QTRY_VERIFY(f.w->isLibraryMode());

    // Over to the library list (along the menu's row first), OK plays the recording, play/pause
    // and stop reach the player.
    lircd.key("KEY_RIGHT");
    QTRY_COMPARE(menu->currentRow(), 5);
    lircd.key("KEY_RIGHT");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.library()));
    lircd.key("KEY_OK");
    QTRY_VERIFY(f.t.players.last(PlayerRole::Full));
    FakePlayer *player = f.t.players.last(PlayerRole::Full);
    player->load(600);
    lircd.key("KEY_PLAYPAUSE");
    QTRY_VERIFY(player->calls.contains(QStringLiteral("pause")));
    lircd.key("KEY_STOP");
    QTRY_VERIFY(player->calls.contains(QStringLiteral("stop")));
    // Back leaves the player for the library.
    lircd.key("KEY_BACK");
    QTRY_VERIFY(f.library()->isVisible());
}

QTEST_MAIN(TestTvRemote)
#include "tst_tvremote.moc"
