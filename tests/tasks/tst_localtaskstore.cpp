// The folder store's own guards: a new task's name is taken by one creation only, killed saves are
// cleaned up, and a folder that cannot be made is reported with the reason.
#include "error.h"
#include "localtaskstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <latch>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace qvpvr;

// Qt Test calls init before each slot, so every test starts with a new temporary directory and a
// store folder path that does not exist yet.
class TestLocalTaskStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void oneOfTwoCreationsWins();
    void staleTemporariesRemoved();
    void ensureFolderReportsWhy();

private:
    // Builds a minimal definition with revision r1 and one trigger beginning on 2030-01-01; the
    // application varies so the race test can tell whose content was stored.
    static TaskDefinition definition(const QString &name, const QString &application = QStringLiteral("/bin/true"))
    {
        TaskDefinition d;
        d.name = name;
        d.application = application;
        d.revision = QStringLiteral("r1");
        d.triggers.create().beginDate = QDate(2030, 1, 1);
        return d;
    }
    static QStringList hiddenFiles(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // Only dot-named entries are kept, which are the save temporaries, so an empty list means
        // no save left a file behind.
        names.removeIf([](const QString &n) { return !n.startsWith(u'.'); });
        return names;
    }

    // Held by pointer so init can replace it; the previous temporary directory goes away when it
    // is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestLocalTaskStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(QStringLiteral("tasks"));
}

void TestLocalTaskStore::oneOfTwoCreationsWins()
{
    LocalTaskStore store(m_folder);
    store.ensureFolder();
    // Fifty rounds give the race many chances to show, each with a new name so earlier rounds'
    // files decide nothing.
    for (int round = 0; round < 50; ++round) {
        const QString name = QStringLiteral("Race %1").arg(round);
        const QString key = store.keyFor(name);
        // Both threads block at the latch until both have arrived, so their writes start as close
        // together as possible.
        std::latch start(2);
        QString errors[2];
        auto create = [&](int who) {
            start.arrive_and_wait();
            try {
                // Both threads write the same key with the flag set; the test expects exactly one
                // of them to fail.
                store.write(key, definition(name, QStringLiteral("/bin/app%1").arg(who)), true);
            } catch (const PlatformError &e) {
                errors[who] = e.message();
            }
        };
        std::thread first(create, 0);
        std::thread second(create, 1);
        first.join();
        second.join();
        QVERIFY2(errors[0].isEmpty() != errors[1].isEmpty(), qPrintable(errors[0] + u'|' + errors[1]));
        // For example, if errors[0] is empty, thread 0 won and the loser is 1.
        const int loser = errors[0].isEmpty() ? 1 : 0;
        QCOMPARE(errors[loser], QStringLiteral("A task named \"%1\" already exists").arg(name));
        // The stored application must be the winner's: with loser 1 it is "/bin/app0", never a mix
        // of both writes.
        QCOMPARE(store.readOne(key).definition.application, QStringLiteral("/bin/app%1").arg(1 - loser));
    }
    // After all rounds, neither winners nor losers may have left a hidden temporary in the folder.
    QCOMPARE(hiddenFiles(m_folder), QStringList());
}

void TestLocalTaskStore::staleTemporariesRemoved()
{
    LocalTaskStore store(m_folder);
    store.ensureFolder();
    // Two aged `.qvsave-alpha.*` temporaries, one fresh one, and three files that do not match
    // that pattern: `.qvsave-notours`, `.run-alpha` and a real task file.
    const QStringList names = {".qvsave-alpha.task-Ab3dEf", ".qvsave-alpha.state-xYz123", ".qvsave-alpha.task-fresh1",
                               ".qvsave-notours", ".run-alpha", "alpha.task"};
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString &name : names) {
        const QString path = QDir(m_folder).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Every file except the fresh one gets an access and modification time an hour old.
        if (!name.contains(QLatin1String("fresh"))) {
            const utimbuf times{old.toSecsSinceEpoch(), old.toSecsSinceEpoch()};
            QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
        }
    }
    store.removeStaleTemporaries();
    // Only the two aged `.qvsave-alpha.*` files go; the fresh one survives for its age, and the
    // three others survive despite being old.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{".qvsave-alpha.task-fresh1", ".qvsave-notours", ".run-alpha", "alpha.task"}));
}

void TestLocalTaskStore::ensureFolderReportsWhy()
{
    // Root may write anywhere, so the folder is made impossible: it would sit below a file.
    QFile file(m_dir->filePath(QStringLiteral("file")));
    // A plain file at "file" makes "file/tasks" impossible to create, whatever the user's rights.
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString folder = m_dir->filePath(QStringLiteral("file/tasks"));
    LocalTaskStore store(folder);
    try {
        store.ensureFolder();
        QFAIL("a folder was made below a file");
    } catch (const PlatformError &e) {
        // The message names the folder and gives the system's text for ENOTDIR.
        QCOMPARE(e.message(), QStringLiteral("The task folder %1 cannot be created: %2")
                                  .arg(folder, QString::fromLocal8Bit(strerror(ENOTDIR))));
    }
    // After the folder failed, writes must fail too rather than succeed somewhere else.
    QVERIFY_THROWS_EXCEPTION(PlatformError, store.write(QStringLiteral("a"), definition(QStringLiteral("A")), true));
}

QTEST_GUILESS_MAIN(TestLocalTaskStore)
#include "tst_localtaskstore.moc"
