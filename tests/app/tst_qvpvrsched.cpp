// The main window's start: the diagnostic log, the clock tick and the TV application button.
#include "qvpvrsched.h"
#include "storelock.h"
#include "testservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qvpvr;

class TestQvpvrsched : public QObject
{
    Q_OBJECT
private:
    static QStringList logLines(const test::TestServices &t)
    {
        const QByteArray bytes = t.readFile(QStringLiteral("qvpvrserr.log"));
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private Q_SLOTS:
    void init();
    void normalStartLog();
    void startWithoutWinTV();
    void secondStartOverwritesTheLog();
    void clockTicks();
    void command1StartsTheTvApplication();
    void paintSetsFormPainted();
    void startsTheTaskServiceUnlessOneRuns();
    void saysWhenTheTaskServiceCannotStart();
};

void TestQvpvrsched::init()
{
    // Set by any window that painted, in this test or an earlier one.
    qvpvrsched::FormPainted = false;
}

void TestQvpvrsched::normalStartLog()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=/usr/bin/mpv\nlibpath=" + t.dir.path().toUtf8() + "\n");
    qvpvrsched window(t.services);
    QVERIFY(window.load());

    // Read while the window still holds the log open: every line is already in the file.
    const QStringList lines = logLines(t);
    const QStringList expected = {
        "DU ZUR Ozureruza error log",
        "created: " + qvpvr::generalDateTime(t.clock->current),
        "inittimezone: load completed",
        "trayicon: load completed",
        "creating shell script object",
        "shell script object has completed",
        "getpaths: load completed",
        "freediskspace: load completed",
        "listrefresh: stage1 completed",
        "listrefresh: load completed",
        "initlistviewmenus: mediamenu completed",
        "initlistviewmenus: mainmenu completed",
        "initlistviewmenus: load completed",
        "DI Dedudariz Log file closed",
    };
    QCOMPARE(lines, expected);
    QVERIFY(t.prompter->shown.isEmpty());
    QCOMPARE(window.paths().AppFile, QStringLiteral("/usr/bin/mpv"));
    QCOMPARE(window.paths().libraryFolder, t.dir.path());
    QCOMPARE(window.options().slots[0], QStringLiteral("-ntod"));

    window.writeLog(QStringLiteral("later line"));
    QCOMPARE(logLines(t).last(), QStringLiteral("later line"));
}

void TestQvpvrsched::startWithoutWinTV()
{
    test::TestServices t;
    qvpvrsched window(t.services);
    QVERIFY(window.load());
    const QStringList lines = logLines(t);
    const qsizetype at = lines.indexOf(QStringLiteral("shell script object has completed"));
    QVERIFY(at > 0);
    QVERIFY(lines.at(at + 1).startsWith(QStringLiteral("library path not found and set to /")));
    QCOMPARE(lines.at(at + 2), QStringLiteral("there was an error getting wintv path"));
    QCOMPARE(lines.at(at + 3), QStringLiteral("getpaths: load completed"));
    QCOMPARE(t.prompter->messageTexts().size(), 1);
    QCOMPARE(window.paths().TvAppPath, QStringLiteral("/usr/bin/"));
}

void TestQvpvrsched::secondStartOverwritesTheLog()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n");
    {
        qvpvrsched first(t.services);
        QVERIFY(first.load());
        first.writeLog(QStringLiteral("from the first run"));
    }
    t.clock->current = t.clock->current.addDays(1).addSecs(3725);
    qvpvrsched second(t.services);
    QVERIFY(second.load());
    const QStringList lines = logLines(t);
    QCOMPARE(lines.at(0), QStringLiteral("DU ZUR Ozureruza error log"));
    QCOMPARE(lines.at(1), "created: " + qvpvr::generalDateTime(t.clock->current));
    QVERIFY(!lines.contains(QStringLiteral("from the first run")));
    QCOMPARE(lines.count(QStringLiteral("DU ZUR Ozureruza error log")), 1);
}

void TestQvpvrsched::clockTicks()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n");
    t.clock->current = QDateTime(QDate(2026, 12, 4), QTime(18, 30, 5));
    qvpvrsched window(t.services);
    QVERIFY(window.load());
    auto *lblTime = window.findChild<QLabel *>(QStringLiteral("lblTime"));
    QVERIFY(lblTime);
    QCOMPARE(lblTime->text(), QStringLiteral("06:30:05 PM")); // shown at once, not after a second
    t.clock->current = QDateTime(QDate(2026, 12, 4), QTime(9, 1, 2));
    QTRY_COMPARE_WITH_TIMEOUT(lblTime->text(), QStringLiteral("09:01:02 AM"), 10000);
}

void TestQvpvrsched::command1StartsTheTvApplication()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("registry.ini"), "[HKLM\\Software\\Hauppauge\\Radio]\nTvAppPath=/opt/tv/\n");
    qvpvrsched window(t.services);
    QVERIFY(window.load());
    window.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("c12 \"my show\""));
    window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QCOMPARE(t.processes->started.size(), 1);
    QCOMPARE(t.processes->started.last().program, QStringLiteral("/opt/tv/wintv2k.exe"));
    QCOMPARE(t.processes->started.last().arguments, (QStringList{"-c12", "my show"}));
}

void TestQvpvrsched::paintSetsFormPainted()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n");
    qvpvrsched window(t.services);
    QVERIFY(window.load());
    QSignalSpy painted(&window, &qvpvrsched::firstPainted);
    QVERIFY(!qvpvrsched::FormPainted);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(painted.size(), 1);
    QVERIFY(qvpvrsched::FormPainted);
}

void TestQvpvrsched::startsTheTaskServiceUnlessOneRuns()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n");
    const QString store = t.path(QStringLiteral("tasks"));
    {
        qvpvrsched window(t.services);
        QVERIFY(window.load());
        QVERIFY(t.processes->started.isEmpty()); // not before the window shows
        window.show();
        QTRY_COMPARE(t.processes->started.size(), 1);
        QCOMPARE(t.processes->started.first().program, t.services.programFolder + QStringLiteral("/qvtaskd"));
        QCOMPARE(t.processes->started.first().arguments, (QStringList{"--store", store}));
    }
    t.processes->started.clear();
    StoreLock running;
    QCOMPARE(running.acquire(store), qvpvr::StoreLock::Taken);
    qvpvrsched window(t.services);
    QVERIFY(window.load());
    QSignalSpy painted(&window, &qvpvrsched::firstPainted);
    window.show();
    QTRY_COMPARE(painted.size(), 1);
    // The paint queued the start: a call queued after it runs once the window has decided.
    bool decided = false;
    QTimer::singleShot(0, &window, [&] { decided = true; });
    QTRY_VERIFY(decided);
    QVERIFY(t.processes->started.isEmpty());
}

void TestQvpvrsched::saysWhenTheTaskServiceCannotStart()
{
    test::TestServices t;
    t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=mpv\n");
    t.processes->succeed = false;
    qvpvrsched window(t.services);
    QVERIFY(window.load());
    window.show();
    // Recordings would silently never start: the user is told, and the log says it too.
    QTRY_COMPARE(t.prompter->messageTexts().size(), 1);
    QVERIFY(t.prompter->messageTexts().first().contains(QStringLiteral("scheduled recordings will not start")));
    QCOMPARE(t.prompter->shown.first().style, int(MsgStyle::Exclamation));
    QVERIFY(t.readFile(QStringLiteral("qvpvrserr.log")).contains("task service: "));
}

QTEST_MAIN(TestQvpvrsched)
#include "tst_qvpvrsched.moc"
