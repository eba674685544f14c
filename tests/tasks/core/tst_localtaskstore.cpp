// The folder store's own guards: only files this user alone can have written are read, files and
// folders are made without rights for others whatever the umask, large files are refused unread,
// a new task's name is taken by one creation only, and killed saves are cleaned up.
#include "error.h"
#include "localtaskstore.h"
#include "taskscheduler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace qvpvr;

class TestLocalTaskStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refusedFiles_data();
    void refusedFiles();
    void foreignOwnerRefused();
    void groupWritableFolderRefused();
    void filesMadeUnderLooseUmaskAreAccepted();
    void sizeLimit_data();
    void sizeLimit();
    void oneOfTwoCreationsWins();
    void staleTemporariesRemoved();
    void ensureFolderReportsWhy();

private:
    static TaskDefinition definition(const QString &name, const QString &application = QStringLiteral("/bin/true"))
    {
        TaskDefinition d;
        d.name = name;
        d.application = application;
        d.revision = QStringLiteral("r1");
        d.triggers.create().beginDate = QDate(2030, 1, 1);
        return d;
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return mode_t(-1);
        return st.st_mode & 07777;
    }
    static QStringList hiddenFiles(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeIf([](const QString &n) { return !n.startsWith(u'.'); });
        return names;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestLocalTaskStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(QStringLiteral("tasks"));
}

void TestLocalTaskStore::refusedFiles_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("group-writable") << "chmod 620" << "is refused: it is writable by its group or others";
    QTest::newRow("writable by others") << "chmod 602" << "is refused: it is writable by its group or others";
    QTest::newRow("hard link from outside") << "link" << "is refused: it has more than one link";
    QTest::newRow("plain 0644 file") << "chmod 644" << "";
}

void TestLocalTaskStore::refusedFiles()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    LocalTaskStore store(m_folder);
    store.write(store.keyFor(QStringLiteral("Alpha")), definition(QStringLiteral("Alpha")), std::nullopt);
    store.write(store.keyFor(QStringLiteral("Bravo")), definition(QStringLiteral("Bravo")), std::nullopt);
    const QString path = store.definitionPath(QStringLiteral("bravo"));
    const QByteArray file = QFile::encodeName(path);
    if (how == QLatin1String("link")) {
        QVERIFY(::link(file.constData(), QFile::encodeName(m_dir->filePath(QStringLiteral("elsewhere"))).constData()) == 0);
    } else {
        QVERIFY(::chmod(file.constData(), how.mid(6).toUInt(nullptr, 8)) == 0);
    }

    TaskScheduler scheduler(std::make_shared<LocalTaskStore>(m_folder), nullptr);
    scheduler.refresh();
    QCOMPARE(scheduler.count(), 2); // the refused task keeps its place
    QCOMPARE(scheduler.item(1).name(), QStringLiteral("Alpha"));
    const StoredTask bravo = store.readOne(QStringLiteral("bravo"));
    if (reason.isEmpty()) {
        QCOMPARE(bravo.error, QString());
        QCOMPARE(scheduler.item(2).name(), QStringLiteral("Bravo"));
        return;
    }
    QVERIFY2(bravo.error.startsWith(QStringLiteral("The task file ") + path + u' ' + reason), qPrintable(bravo.error));
    QVERIFY(bravo.definition.name.isEmpty());
    QCOMPARE(scheduler.nameAt(2), QStringLiteral("bravo")); // from the file name
    QVERIFY_THROWS_EXCEPTION(PlatformError, scheduler.item(2));
    scheduler.remove(2); // it can still be deleted
    QVERIFY(!QFile::exists(path));
}

void TestLocalTaskStore::foreignOwnerRefused()
{
    LocalTaskStore store(m_folder);
    store.write(QStringLiteral("alpha"), definition(QStringLiteral("Alpha")), std::nullopt);
    const QString path = store.definitionPath(QStringLiteral("alpha"));
    // Whoever runs the test is the "effective user"; the file goes to anyone else.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(QFile::encodeName(path).constData(), other, gid_t(-1)) != 0)
        QSKIP("only root can give a file to another user");
    QCOMPARE(store.readOne(QStringLiteral("alpha")).error,
             QStringLiteral("The task file %1 is refused: it is owned by another user (uid %2)").arg(path, QString::number(other)));
}

void TestLocalTaskStore::groupWritableFolderRefused()
{
    LocalTaskStore store(m_folder);
    store.write(QStringLiteral("alpha"), definition(QStringLiteral("Alpha")), std::nullopt);
    QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0770) == 0);
    const QList<StoredTask> tasks = store.readAll();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first().error, QStringLiteral("The task folder %1 is refused: it is writable by its group or others").arg(m_folder));
    QCOMPARE(store.readOne(QStringLiteral("alpha")).error, tasks.first().error);
}

void TestLocalTaskStore::filesMadeUnderLooseUmaskAreAccepted()
{
    // Parents that do not exist yet are made too, with the same rights.
    const QString folder = m_dir->filePath(QStringLiteral("home/tasks"));
    LocalTaskStore store(folder);
    const mode_t before = ::umask(002);
    const TaskDefinition d = definition(QStringLiteral("Alpha"));
    TaskState state;
    state.revision = d.revision;
    state.status = TaskStatus::Ready;
    try {
        store.write(QStringLiteral("alpha"), d, std::nullopt);
        store.writeState(QStringLiteral("alpha"), state);
        store.requestRun(QStringLiteral("alpha"));
    } catch (const PlatformError &e) {
        ::umask(before);
        QFAIL(qPrintable(e.message()));
    }
    ::umask(before);
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("home"))), mode_t(0700));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(store.definitionPath(QStringLiteral("alpha"))), mode_t(0600));
    QCOMPARE(modeOf(store.statePath(QStringLiteral("alpha"))), mode_t(0600));
    QCOMPARE(modeOf(store.runRequestPath(QStringLiteral("alpha"))), mode_t(0600));
    const StoredTask back = store.readOne(QStringLiteral("alpha"));
    QCOMPARE(back.error, QString());
    QCOMPARE(back.definition, d);
    QVERIFY(back.state);
    QCOMPARE(back.state->status, TaskStatus::Ready);
}

void TestLocalTaskStore::sizeLimit_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("64 KiB") << qsizetype(64 * 1024) << true;
    QTest::newRow("one byte more") << qsizetype(64 * 1024 + 1) << false;
    QTest::newRow("100 MB") << qsizetype(100'000'000) << false;
}

void TestLocalTaskStore::sizeLimit()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, read);
    LocalTaskStore store(m_folder);
    store.ensureFolder();
    const QByteArray head = "qvpvr task 1\nName=Big\n";
    const QByteArray tail = "[Trigger 1]\nType=Once\nend\n";
    const QString path = store.definitionPath(QStringLiteral("big"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(head) == head.size());
    // Comment lines make up the size; a 100 MB file is left sparse rather than written.
    if (size < 1'000'000) {
        QByteArray filler(size - head.size() - tail.size(), '#');
        for (qsizetype i = 0; i < filler.size(); i += 80)
            filler[i] = '\n';
        filler.back() = '\n';
        QVERIFY(file.write(filler) == filler.size());
    } else {
        QVERIFY(file.resize(size - tail.size()));
        QVERIFY(file.seek(size - tail.size()));
    }
    QVERIFY(file.write(tail) == tail.size());
    file.close();
    QCOMPARE(QFileInfo(path).size(), size);

    const StoredTask t = store.readOne(QStringLiteral("big"));
    if (read) {
        QCOMPARE(t.error, QString());
        QCOMPARE(t.definition.name, QStringLiteral("Big"));
    } else {
        QCOMPARE(t.error, QStringLiteral("The task file %1 cannot be read: it is larger than 64 KiB").arg(path));
    }
}

void TestLocalTaskStore::oneOfTwoCreationsWins()
{
    LocalTaskStore store(m_folder);
    store.ensureFolder();
    for (int round = 0; round < 50; ++round) {
        const QString name = QStringLiteral("Race %1").arg(round);
        const QString key = store.keyFor(name);
        std::latch start(2);
        QString errors[2];
        auto create = [&](int who) {
            start.arrive_and_wait();
            try {
                store.write(key, definition(name, QStringLiteral("/bin/app%1").arg(who)), std::nullopt);
            } catch (const PlatformError &e) {
                errors[who] = e.message();
            }
        };
        std::thread first(create, 0);
        std::thread second(create, 1);
        first.join();
        second.join();
        QVERIFY2(errors[0].isEmpty() != errors[1].isEmpty(), qPrintable(errors[0] + u'|' + errors[1]));
        const int loser = errors[0].isEmpty() ? 1 : 0;
        QCOMPARE(errors[loser], QStringLiteral("A task named \"%1\" already exists").arg(name));
        QCOMPARE(store.readOne(key).definition.application, QStringLiteral("/bin/app%1").arg(1 - loser));
    }
    QCOMPARE(hiddenFiles(m_folder), QStringList());
}

void TestLocalTaskStore::staleTemporariesRemoved()
{
    LocalTaskStore store(m_folder);
    store.ensureFolder();
    const QStringList names = {".qvsave-alpha.task-Ab3dEf", ".qvsave-alpha.state-xYz123", ".qvsave-alpha.task-fresh1",
                               ".qvsave-notours", ".run-alpha", "alpha.task"};
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString &name : names) {
        const QString path = QDir(m_folder).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (!name.contains(QLatin1String("fresh"))) {
            const utimbuf times{old.toSecsSinceEpoch(), old.toSecsSinceEpoch()};
            QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
        }
    }
    store.removeStaleTemporaries();
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{".qvsave-alpha.task-fresh1", ".qvsave-notours", ".run-alpha", "alpha.task"}));
}

void TestLocalTaskStore::ensureFolderReportsWhy()
{
    // Root may write anywhere, so the folder is made impossible: it would sit below a file.
    QFile file(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString folder = m_dir->filePath(QStringLiteral("file/tasks"));
    LocalTaskStore store(folder);
    try {
        store.ensureFolder();
        QFAIL("a folder was made below a file");
    } catch (const PlatformError &e) {
        QCOMPARE(e.message(), QStringLiteral("The task folder %1 cannot be created: %2")
                                  .arg(folder, QString::fromLocal8Bit(strerror(ENOTDIR))));
    }
    QVERIFY_THROWS_EXCEPTION(PlatformError, store.write(QStringLiteral("a"), definition(QStringLiteral("A")), std::nullopt));
}

QTEST_GUILESS_MAIN(TestLocalTaskStore)
#include "tst_localtaskstore.moc"
