// The player plugin as the program loads it: from beside the program's libraries, off the windows'
// thread, its players of the program's own Player class; a plugin that cannot be loaded says why.
#include "clips.h"
#include "playerplugin.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace qvpvr;

// Qt Test runs each private slot as a test function; a slot ending in _data fills the row table
// for the function of the same name, which reads one row per run with QFETCH.
class TestPlayerPlugin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsInTheBackgroundAndPlays();
    void pluginThatCannotBeLoaded_data();
    void pluginThatCannotBeLoaded();
};

void TestPlayerPlugin::loadsInTheBackgroundAndPlays()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mpg"));
    QVERIFY(test::makeMpegClip(clip, 5));

    // The loader only gets a path here; loading starts with start() and its outcome arrives
    // through the callback given to the first call.
    PlayerPluginLoader loader(PlayerPluginLoader::installedPath(QCoreApplication::applicationDirPath()));
    std::optional<bool> loaded;
    loader.start([&](bool ok) { loaded = ok; });
    // A second start, with no callback, must not begin another load; the wait below still needs
    // the first call's callback to fire.
    loader.start(); // once only
    // QTRY spins the event loop while it polls, so a result handed back through the loop can
    // arrive; loading may take up to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 30000);
    QVERIFY2(*loaded, qPrintable(loader.problem()));
    QCOMPARE(loader.problem(), QString());

    QWidget host;
    host.resize(320, 240);
    std::unique_ptr<Player> player = loader.makePlayer(PlayerRole::Full, &host);
    QVERIFY(player);
    // One Player class in the process: the window's connections and casts hold.
    QVERIFY(player->metaObject()->inherits(&Player::staticMetaObject));
    QVERIFY(qobject_cast<Player *>(player.get()));
    QCOMPARE(player->widget()->parentWidget(), &host);
    // Both spies are attached before setUrl, so signals sent while the clip opens are counted.
    QSignalSpy firstFrame(player.get(), &Player::FirstFrame);
    QSignalSpy opened(player.get(), &Player::MediaChange);
    player->widget()->setGeometry(0, 0, 320, 240);
    host.show();
    // setUrl is only called once the host is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    player->setUrl(clip);
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() >= 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(firstFrame.count() >= 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 20000);
    // The 5-second clip must report within half a second: 4.6 passes, 5.5 fails, since a
    // difference of exactly 0.5 is not below 0.5.
    QVERIFY(std::abs(player->duration() - 5.0) < 0.5);
}

void TestPlayerPlugin::pluginThatCannotBeLoaded_data()
{
    // An empty content writes no file, which gives the missing case; a "%1" in startsWith is later
    // filled with the plugin path.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("startsWith");
    QTest::newRow("missing") << QByteArray() << "Playback is not installed: %1 is missing.";
    QTest::newRow("not a library") << QByteArray("not a shared library") << "Playback is not installed: ";
}

void TestPlayerPlugin::pluginThatCannotBeLoaded()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, startsWith);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qvplayer_mpv.so"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    PlayerPluginLoader loader(path);
    std::optional<bool> loaded;
    loader.start([&](bool ok) { loaded = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 30000);
    QVERIFY(!*loaded);
    QWidget host;
    // Once loading has failed, makePlayer gives no player.
    QVERIFY(!loader.makePlayer(PlayerRole::Preview, &host));
    const QString problem = loader.problem();
    // Only the missing row has "%1", so it is checked in full with the temporary path put in; the
    // not-a-library row checks only the prefix.
    QVERIFY2(problem.startsWith(startsWith.contains(QLatin1String("%1")) ? startsWith.arg(path) : startsWith),
             qPrintable(problem));
    // Each problem text ends with a full stop.
    QVERIFY(problem.endsWith(QLatin1Char('.')));
}

QTEST_MAIN(TestPlayerPlugin)
#include "tst_playerplugin.moc"
