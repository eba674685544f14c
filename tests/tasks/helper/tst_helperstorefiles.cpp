// The store helper as the windows' process meets it: a PC that accepts the connection and never
// says a word keeps the windows alive until the user stops waiting, and a helper that cannot start,
// ends, talks nonsense or never answers ends the question with a message, never a hang.
#include "helperstorefiles.h"
#include "waiting.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;

class TestHelperStoreFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aSilentPcIsNotWaitedForForever_data();
    void aSilentPcIsNotWaitedForForever();
    void aHelperThatFailsEndsTheQuestion_data();
    void aHelperThatFailsEndsTheQuestion();
    void aRequestItCannotReadIsSaidAsOne();

private:
    QTemporaryDir m_dir;
};

void TestHelperStoreFiles::aSilentPcIsNotWaitedForForever_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestHelperStoreFiles::aSilentPcIsNotWaitedForForever()
{
    QFETCH(bool, byKey);
    // Takes the connection and never sends SSH's greeting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    SftpOptions options;
    options.timeout = std::chrono::seconds(120); // the helper's own bound is not what ends it here
    HelperStoreFiles store(SftpAccount{QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("viewer"), {}},
                           options);
    test::LiveWindow w;
    QVERIFY(w.active());
    int ticksDuring = 0;
    bool focusMoved = false;
    QTcpSocket *peer = nullptr;
    test::duringWait([&](QWidget *line) {
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 30000);
        peer = silent.nextPendingConnection();
        const int ticks = w.ticks;
        QTRY_VERIFY(w.ticks > ticks);
        ticksDuring = w.ticks;
        focusMoved = w.tabMoves();
        if (byKey)
            QTest::keyClick(w.window.focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(line->findChild<QWidget *>(Wait::CancelName), Qt::LeftButton);
    });
    try {
        store.list();
        QFAIL("a PC that never answered gave a listing");
    } catch (const StoreFileError &e) {
        QCOMPARE(e.kind(), StoreFileError::Unreachable);
        QCOMPARE(e.message(), QStringLiteral("127.0.0.1 was not waited for."));
    }
    QVERIFY(ticksDuring > 0);
    QVERIFY(focusMoved);
    QCOMPARE(w.commands, 0);
    // The helper went, and its connection with it.
    QVERIFY(peer);
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 30000);
    delete peer;
}

void TestHelperStoreFiles::aHelperThatFailsEndsTheQuestion_data()
{
    QTest::addColumn<QString>("script"); // the helper's stand-in; empty: no such program
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<QString>("message");
    QTest::newRow("cannot start") << QString() << 30000 << QStringLiteral("could not be started");
    QTest::newRow("ends") << QStringLiteral("exit 3") << 30000
                          << QStringLiteral("The store helper ended while pc1 was asked.");
    QTest::newRow("talks nonsense") << QStringLiteral("exec yes") << 30000
                                    << QStringLiteral("The store helper ended while pc1 was asked.");
    QTest::newRow("never answers") << QStringLiteral("exec sleep 600") << 500
                                   << QStringLiteral("pc1 did not answer in 1 seconds.");
}

void TestHelperStoreFiles::aHelperThatFailsEndsTheQuestion()
{
    QFETCH(QString, script);
    QFETCH(int, boundMs);
    QFETCH(QString, message);
    QString program = m_dir.filePath(QStringLiteral("no-such-helper"));
    if (!script.isEmpty()) {
        program = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script.toLocal8Bit() + '\n');
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    HelperProcess helper(program);
    try {
        helper.ask(storehelper::Op::List, {}, {QStringLiteral("Waiting for pc1..."), QStringLiteral("pc1"),
                                               std::chrono::milliseconds(boundMs)});
        QFAIL("an answer came from no helper");
    } catch (const StoreFileError &e) {
        QCOMPARE(e.kind(), StoreFileError::Unreachable);
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QVERIFY(!helper.isRunning());
}

void TestHelperStoreFiles::aRequestItCannotReadIsSaidAsOne()
{
    // Whatever wrote to the helper is not the program: the helper says what it was asked was
    // unreadable, not that an answer was.
    QProcess helper;
    helper.start(storeHelperProgram(), {});
    QVERIFY(helper.waitForStarted());
    helper.write(QByteArray::fromHex("ffffffff") + "more than any request");
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 2);
    const QByteArray said = helper.readAllStandardError();
    QVERIFY2(said.contains("The store helper was asked something it cannot read."), said.constData());
}

QTEST_MAIN(TestHelperStoreFiles)
#include "tst_helperstorefiles.moc"
