// The task store of another PC over SFTP, against an sshd of the test's own on 127.0.0.1: what
// is refused (unknown or changed host keys, wrong logins, a missing or read-only folder, taken
// names, files others could have written), what is never left behind, and that a PC that stops
// answering makes a call fail instead of hang; and the scheduling checks of a recording made on
// the PC the scheduler selected.
#include "localtaskstore.h"
#include "recordinglist.h"
#include "schedulechecks.h"
#include "sftpstorefiles.h"
#include "sshserver.h"
#include "taskscheduler.h"
#include "testservices.h"

#include <QDirIterator>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvpvr;
using test::SshServer;

namespace {

// The files below folder that hold text: none may hold a password.
QStringList filesHolding(const QString &folder, const QString &text)
{
    // An entry that cannot be opened counts as found too, so a file the test may not read fails
    // the check instead of passing unseen.
    QStringList found;
    // Hidden is needed for dotfiles such as known_hosts or the store's own temporaries; the walk
    // goes down every subfolder below the given folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly) || file.readAll().contains(text.toUtf8()))
            found << file.fileName();
    }
    return found;
}

} // namespace

// One SshServer serves every test of the class; it is started once in initTestCase, while init
// gives each test its own store folder and restores known_hosts.
class TestSftpStoreFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void savesWholeWithTheStoreModes();
    void createRefusesATakenName();
    void staleTemporariesGoWithTheNextSave();
    void hostKeysNotRecordedAreRefused_data();
    void hostKeysNotRecordedAreRefused();
    void wrongLoginFailsAndCreatesNothing();
    void missingFolderIsAClearError();
    void filesOthersCouldWriteAreRefused();
    void aPcThatStopsAnsweringFailsTheCall();
    void aTransferThatEndsMidWriteIsALostConnection();
    void namesThatReachOutsideAreNeverRead();
    void listableNames_data();
    void listableNames();
    void passwordLoginOfAThrowawayUser();
    void recordingsOfTheSelectedPcAreChecked();
    void openerSplitsThePort_data();
    void openerSplitsThePort();

private:
    // Each call replaces m_files, so the previous SftpStoreFiles and its connection are destroyed;
    // the returned pointer stays valid only until the next call to files() or init().
    SftpStoreFiles *files(const QString &sshFolder = {}, const QString &password = {});
    // Only files, hidden ones included, directly in the store folder: a leftover temporary shows
    // up here even though list() passes over it.
    QStringList onDisk() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }

    // Started in initTestCase and stopped in cleanupTestCase; all tests share its port, keys and
    // temporary folder.
    SshServer m_server;
    // The store folder of the running test, a new one per init.
    QString m_folder;
    // Owns the object files() hands out, so a test can drop its connection with m_files.reset().
    std::unique_ptr<SftpStoreFiles> m_files;
};

void TestSftpStoreFiles::initTestCase()
{
    qunsetenv("SSH_AUTH_SOCK"); // the test's key only, not the keys of whoever runs it
    // An empty string means sshd runs; any other text explains why, and a QSKIP here skips every
    // test of the class.
    if (const QString why = m_server.start(); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no SSH server of the test's own: %1").arg(why)));
}

void TestSftpStoreFiles::cleanupTestCase()
{
    // The client is destroyed before sshd is stopped, so its session ends while the server still
    // runs.
    m_files.reset();
    m_server.stop();
}

void TestSftpStoreFiles::init()
{
    // Drops the last test's client, so every test opens a connection of its own.
    m_files.reset();
    // hostKeysNotRecordedAreRefused overwrites known_hosts, so the server's real key is written
    // back before each test.
    m_server.setKnownHosts(m_server.knownHostsLine());
    // The counter lives across init calls: store1/tasks, store2/tasks and so on. A folder one test
    // deleted, chmodded or filled never reaches the next.
    static int n = 0;
    m_folder = QDir(m_server.folder()).filePath(QStringLiteral("store%1/tasks").arg(++n));
    QVERIFY(QDir().mkpath(m_folder));
    // Mode 0700: filesOthersCouldWriteAreRefused shows that a folder writable by group or others
    // makes list() report a refusal.
    QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

SftpStoreFiles *TestSftpStoreFiles::files(const QString &sshFolder, const QString &password)
{
    // The current user with the given password, which is empty by default; an empty sshFolder is
    // passed straight on to options().
    m_files = std::make_unique<SftpStoreFiles>(m_server.account(SshServer::currentUser(), password),
                                               m_server.options(m_folder, sshFolder));
    return m_files.get();
}

void TestSftpStoreFiles::savesWholeWithTheStoreModes()
{
    SftpStoreFiles *f = files();
    f->create(QStringLiteral("news.task"), "first\n");
    f->write(QStringLiteral("news.task"), "second\n");
    f->write(QStringLiteral("news.state"), "state\n");
    // The second argument is the most bytes read() accepts; a missing file gives nullopt and not
    // an error.
    QCOMPARE(f->read(QStringLiteral("news.task"), 1024), std::optional<QByteArray>("second\n"));
    QCOMPARE(f->read(QStringLiteral("gone.task"), 1024), std::nullopt);
    const StoreListing listing = f->list();
    QVERIFY2(listing.refusal.isEmpty(), qPrintable(listing.refusal));
    QStringList names = listing.names;
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("news.state"), QStringLiteral("news.task")}));
    // No temporary left, and the files are the user's alone whatever the server's umask.
    QCOMPARE(onDisk(), names);
    for (const QString &name : names) {
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(QDir(m_folder).filePath(name)).constData(), &st) == 0);
        // 07777 keeps the permission bits plus setuid, setgid and sticky and drops the file type,
        // so the mode must be exactly 0600.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
    f->remove(QStringLiteral("news.task"));
    f->remove(QStringLiteral("news.task")); // not there: no error
    QCOMPARE(onDisk(), QStringList{QStringLiteral("news.state")});
    // "state\n" is 6 bytes against a limit of 3, so read() throws instead of returning a cut file.
    QVERIFY_THROWS_EXCEPTION(StoreFileError, f->read(QStringLiteral("news.state"), 3));
}

void TestSftpStoreFiles::staleTemporariesGoWithTheNextSave()
{
    // Saves killed half-way left their temporaries; the next connection's first save removes those
    // older than five minutes, never a younger one (a save going on at this moment).
    const auto leave = [this](const QString &name, qint64 ageSeconds) {
        QFile file(QDir(m_folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a task");
        QVERIFY(file.flush()); // else the close writes it, and the time with it
        // Back-dates the modification time: ageSeconds 600 makes the file ten minutes old.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    // 600 seconds is past the five-minute limit, so this one goes.
    leave(QStringLiteral(".qvsave-news.task-aB3dE9"), 10 * 60);
    // An hour old: goes too.
    leave(QStringLiteral(".qvsave-film.state-Zz0000"), 3600);
    // 30 seconds old, younger than five minutes: it could be a save still running, so it stays.
    leave(QStringLiteral(".qvsave-sport.task-Yy1111"), 30);
    // Old, but without the .qvsave- prefix, so it is not a temporary of the store and stays.
    leave(QStringLiteral(".hidden-of-someone-else"), 3600);
    SftpStoreFiles *f = files();
    // None of the four names is listable, and a listing alone must not delete any of them.
    QCOMPARE(f->list().names, QStringList()); // reading alone removes nothing
    QCOMPARE(onDisk().size(), 4);
    f->write(QStringLiteral("news.task"), "task\n");
    QStringList left = onDisk();
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral(".hidden-of-someone-else"), QStringLiteral(".qvsave-sport.task-Yy1111"),
                                QStringLiteral("news.task")}));
}

void TestSftpStoreFiles::createRefusesATakenName()
{
    SftpStoreFiles *f = files();
    f->create(QStringLiteral("news.task"), "mine\n");
    try {
        // The name is already taken, so create() must throw rather than replace the file.
        f->create(QStringLiteral("news.task"), "theirs\n");
        QFAIL("a taken name was created again");
    } catch (const StoreFileError &e) {
        QCOMPARE(e.kind(), StoreFileError::NameTaken);
    }
    // The refused create left the first content and no temporary beside it.
    QCOMPARE(f->read(QStringLiteral("news.task"), 1024), std::optional<QByteArray>("mine\n"));
    QCOMPARE(onDisk(), QStringList{QStringLiteral("news.task")});

    // Leaves the folder empty, so the scheduler part below starts from nothing.
    f->remove(QStringLiteral("news.task"));

    // Through the scheduler: the remote creation of a taken name is refused as a duplicate.
    auto clock = std::make_shared<test::FakeClock>();
    // A second connection to the same folder, now reached through TaskStore and the scheduler
    // instead of SftpStoreFiles directly.
    TaskScheduler s(std::make_shared<TaskStore>(std::make_shared<SftpStoreFiles>(
                        m_server.account(SshServer::currentUser()), m_server.options(m_folder))),
                    clock);
    Task a = s.create(QStringLiteral("Film"));
    a.triggers().create();
    a.save();
    try {
        // "FILM" differs from "Film" only in case; stored file names are lowercased, as the file
        // checked in passwordLoginOfAThrowawayUser shows, so both want the same file.
        Task b = s.create(QStringLiteral("FILM"));
        b.triggers().create();
        b.save();
        QFAIL("a second task of one name was saved");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("already exists")), qPrintable(e.message()));
    }
    s.refresh();
    // Only the first task was stored.
    QCOMPARE(s.count(), 1);
}

void TestSftpStoreFiles::hostKeysNotRecordedAreRefused_data()
{
    // changed false leaves known_hosts empty, so the key is unknown; true records a different key
    // under the same name.
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("words");
    QTest::newRow("unknown") << false << QStringLiteral("is not recorded for [127.0.0.1]:");
    QTest::newRow("changed") << true << QStringLiteral("is not the one recorded for [127.0.0.1]:");
}

void TestSftpStoreFiles::hostKeysNotRecordedAreRefused()
{
    QFETCH(bool, changed);
    QFETCH(QString, words);
    // The client folder then holds either no line or a line for another key.
    m_server.setKnownHosts(changed ? m_server.otherKeyLine() : QByteArray());
    SftpStoreFiles *f = files();
    try {
        f->create(QStringLiteral("news.task"), "text\n");
        QFAIL("a host key that is not recorded was accepted");
    } catch (const StoreFileError &e) {
        QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        // The refusal names the key the server showed, in ssh-keygen's "SHA256:..." form.
        QVERIFY2(e.message().contains(m_server.hostFingerprint()), qPrintable(e.message()));
        QVERIFY(m_server.hostFingerprint().startsWith(QStringLiteral("SHA256:")));
    }
    // A refused host key leaves the object disconnected.
    QVERIFY(!f->isConnected());
    QVERIFY(onDisk().isEmpty());
    // Never recorded on the way.
    QFile known(QDir(m_server.clientSshFolder()).filePath(QStringLiteral("known_hosts")));
    QVERIFY(known.open(QIODevice::ReadOnly));
    // Byte for byte what the test wrote, so the client never added the offered key.
    QCOMPARE(known.readAll(), changed ? m_server.otherKeyLine() : QByteArray());
}

void TestSftpStoreFiles::wrongLoginFailsAndCreatesNothing()
{
    // A distinctive text, so filesHolding below finds it only where it was really written.
    const QString password = QStringLiteral("not-the-password-7e1f");
    auto clock = std::make_shared<test::FakeClock>();
    // The keyless client folder has known_hosts but no key, so only the password can log in, and
    // it is wrong.
    TaskScheduler s(std::make_shared<TaskStore>(
                        std::make_shared<SftpStoreFiles>(m_server.account(SshServer::currentUser(), password),
                                                         m_server.options(m_folder, m_server.keylessSshFolder()))),
                    clock);
    try {
        Task t = s.create(QStringLiteral("News"));
        t.triggers().create();
        t.save();
        QFAIL("a wrong login saved a task");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("refused the login of %1").arg(SshServer::currentUser())),
                 qPrintable(e.message()));
        // The login error names the user but never the password.
        QVERIFY(!e.message().contains(password));
    }
    // A later refresh also fails: the refused login was not kept as a working connection.
    QVERIFY_THROWS_EXCEPTION(PlatformError, s.refresh());
    QVERIFY(onDisk().isEmpty());
    // Nowhere on either side: the store, the keys, known_hosts, sshd's log.
    QCOMPARE(filesHolding(m_server.folder(), password), QStringList());
}

void TestSftpStoreFiles::missingFolderIsAClearError()
{
    // The store folder is removed before any connection is made.
    QVERIFY(QDir(m_folder).removeRecursively());
    auto clock = std::make_shared<test::FakeClock>();
    TaskScheduler s(std::make_shared<TaskStore>(std::make_shared<SftpStoreFiles>(
                        m_server.account(SshServer::currentUser()), m_server.options(m_folder))),
                    clock);
    try {
        // The listing of a missing folder must fail with a message that names the folder.
        s.refresh();
        QFAIL("a missing store folder was read");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("does not exist")) && e.message().contains(m_folder),
                 qPrintable(e.message()));
    }
    // A save fails too, rather than making the folder first.
    QVERIFY_THROWS_EXCEPTION(PlatformError, s.create(QStringLiteral("News")).save());
    QVERIFY(!QFileInfo::exists(m_folder)); // not made behind the service's back
}

void TestSftpStoreFiles::filesOthersCouldWriteAreRefused()
{
    SftpStoreFiles *f = files();
    f->create(QStringLiteral("open.task"), "text\n");
    f->create(QStringLiteral("linked.task"), "text\n");
    const QString open = QDir(m_folder).filePath(QStringLiteral("open.task"));
    // 0620 adds group write, one of the conditions read() refuses.
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0620) == 0);
    // A second hard link, outside the store, gives linked.task a link count of 2.
    QVERIFY(::link(QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("linked.task"))).constData(),
                   QFile::encodeName(QDir(m_server.folder()).filePath(QStringLiteral("elsewhere"))).constData())
            == 0);
    // Files are refused only when read; the listing of a sound folder carries no refusal.
    QVERIFY(f->list().refusal.isEmpty());
    // Returns the reason only for a Refused error; a successful read or any other error gives the
    // empty string, which makes the QCOMPARE below fail.
    const auto refusalOf = [&](const QString &name) {
        try {
            f->read(name, 1024);
        } catch (const StoreFileError &e) {
            return e.kind() == StoreFileError::Refused ? e.reason() : QString();
        }
        return QString();
    };
    QCOMPARE(refusalOf(QStringLiteral("open.task")), QStringLiteral("it is writable by its group or others"));
    QCOMPARE(refusalOf(QStringLiteral("linked.task")), QStringLiteral("it has more than one link"));
    // Giving a file to another user needs root, so this case runs only as root.
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        // Back to 0600, so the owner is the only reason left for the refusal.
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0600) == 0);
        QVERIFY(::chown(QFile::encodeName(open).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        QVERIFY(refusalOf(QStringLiteral("open.task")).startsWith(QStringLiteral("it is owned by another user")));
    }
    // Now the folder itself is group-writable, and the refusal moves into the listing.
    QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0770) == 0);
    QVERIFY(f->list().refusal.contains(QStringLiteral("is refused: it is writable by its group or others")));
}

void TestSftpStoreFiles::aPcThatStopsAnsweringFailsTheCall()
{
    SftpStoreFiles *f = files();
    f->create(QStringLiteral("news.task"), "text\n");
    QVERIFY(f->isConnected());
    // The sessions stop without closing, so the client waits for an answer that does not come.
    m_server.pauseSessions(true);
    try {
        f->list();
        // Resumed before QFAIL returns, so the sessions are not left stopped for the tests that
        // follow.
        m_server.pauseSessions(false);
        QFAIL("a PC that does not answer was read");
    } catch (const StoreFileError &e) {
        // Resumed on this path too, before any check can return early.
        m_server.pauseSessions(false);
        // The client waits at most 5 seconds and then gives up instead of hanging.
        QVERIFY2(e.message().contains(QStringLiteral("did not answer within 5 seconds")), qPrintable(e.message()));
    }
    // The timed-out connection is dropped, so the next call must open a new one.
    QVERIFY(!f->isConnected());
    // The next call connects again.
    QCOMPARE(f->list().names, QStringList{QStringLiteral("news.task")});
}

void TestSftpStoreFiles::aTransferThatEndsMidWriteIsALostConnection()
{
    // Without the packet filters the channel cannot be ended halfway.
    if (!m_server.canFilter())
        QSKIP("only sshd's built-in SFTP server is installed");
    SftpStoreFiles *f = files();
    f->create(QStringLiteral("news.task"), "first\n");
    // The file transfer of a new connection ends at its first write; the SSH session lives on.
    m_files.reset();
    f = files();
    // Armed after the new object exists and before its first call, so the channel the write opens
    // ends at its first write request.
    m_server.endChannelAtNextWrite();
    try {
        f->write(QStringLiteral("news.task"), "second\n");
        QFAIL("a write over an ended transfer succeeded");
    } catch (const StoreFileError &e) {
        // The ended channel counts as unreachable and not as a refusal of the file.
        QCOMPARE(e.kind(), StoreFileError::Unreachable);
        QVERIFY2(e.message().contains(QStringLiteral("the connection to 127.0.0.1 was lost")), qPrintable(e.message()));
    }
    QVERIFY(!f->isConnected());
    // Nothing half-written: the file is the first text; the next call connects again and works.
    QCOMPARE(f->read(QStringLiteral("news.task"), 1024), std::optional<QByteArray>("first\n"));
    // After the lost transfer the next call reconnects, and the same write now works.
    f->write(QStringLiteral("news.task"), "second\n");
    QCOMPARE(f->read(QStringLiteral("news.task"), 1024), std::optional<QByteArray>("second\n"));
    QCOMPARE(f->list().names, QStringList{QStringLiteral("news.task")});
}

void TestSftpStoreFiles::namesThatReachOutsideAreNeverRead()
{
    if (!m_server.canFilter())
        QSKIP("only sshd's built-in SFTP server is installed");
    // A task file beside the store folder, and one in it that the server lists as "../x.task".
    QVERIFY(QFile(QDir(m_folder).filePath(QStringLiteral("../x.task"))).open(QIODevice::WriteOnly));
    // With forging on, this name reaches the client as "../x.task"; QFile opens with WriteOnly
    // only create the two files empty.
    QVERIFY(QFile(QDir(m_folder).filePath(QStringLiteral("XY%x.task"))).open(QIODevice::WriteOnly));
    SftpStoreFiles *f = files();
    f->create(QStringLiteral("good.task"), "text\n");
    m_server.forgeListedNames(true);
    // The guard turns forging off however the test ends, a failed QCOMPARE included.
    const auto stopForging = qScopeGuard([this] { m_server.forgeListedNames(false); });
    // QTest fails the test if this warning never comes; the passed-over name shows in it as
    // ..%2Fx.task.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lists 1 names that are no task files; passed over: ..%2Fx.task")));
    // Only good.task is listed: the forged name is passed over and no file outside the store is
    // read.
    QCOMPARE(f->list().names, QStringList{QStringLiteral("good.task")});
}

void TestSftpStoreFiles::listableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listable");
    QTest::newRow("a task") << QStringLiteral("News_1204_2026_1830_0060QV.task") << true;
    QTest::newRow("a state") << QStringLiteral("news.state") << true;
    // A "%2F" inside a name is fine; only a real slash, as in the rows below, is refused.
    QTest::newRow("percent-encoded key") << QStringLiteral("a%2Fb.task") << true;
    QTest::newRow("parent folder") << QStringLiteral("../x.task") << false;
    QTest::newRow("a slash") << QStringLiteral("sub/x.task") << false;
    // Two dots are refused inside a name, not only as a leading "../".
    QTest::newRow("two dots inside") << QStringLiteral("x..task") << false;
    QTest::newRow("a line break") << QStringLiteral("x\ny.task") << false;
    QTest::newRow("an escape") << QStringLiteral("\x1b[2Jx.task") << false;
    QTest::newRow("no suffix") << QStringLiteral("notes.txt") << false;
    // A leading dot is refused, so temporaries and other hidden files are never listed.
    QTest::newRow("a temporary") << QStringLiteral(".news.task.tmp") << false;
    QTest::newRow("a run request") << QStringLiteral(".run-news") << false;
    // The empty name is never listable.
    QTest::newRow("empty") << QString() << false;
}

void TestSftpStoreFiles::listableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, listable);
    // A static check that works on names alone, with no connection.
    QCOMPARE(SftpStoreFiles::isListableName(name), listable);
}

void TestSftpStoreFiles::passwordLoginOfAThrowawayUser()
{
    test::ThrowawayUser user;
    // The user can be made only as root, otherwise the reason given is used to skip.
    if (const QString why = user.make(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Owner-only mode 0700 and owned by the new user.
    const QString folder = user.makeFolder(QStringLiteral(".config/qvpvr/tasks"), 0700);
    QVERIFY(!folder.isEmpty());
    // The same path relative to the home as makeFolder, given with the keyless folder so only the
    // password can log in.
    SftpOptions options = m_server.options(QStringLiteral(".config/qvpvr/tasks"), m_server.keylessSshFolder());

    // The remote dialog's way: select the PC, then give the account; a wrong password first.
    auto clock = std::make_shared<test::FakeClock>();
    auto local = std::make_shared<LocalTaskStore>(QDir(m_server.folder()).filePath(QStringLiteral("local")));
    // When a remote PC is selected, the scheduler opens its store through this function with the
    // computer and the account it was given.
    TaskScheduler s(local, clock, [&](const QString &computer, const QString &name, const QString &password) {
        return openSftpTaskStore(computer, name, password, options);
    });
    const QString pc = QStringLiteral("%1:%2").arg(m_server.computer()).arg(m_server.port());
    // A wrong password first, so the first refresh must fail with a login error.
    s.setRemoteAccount(user.name(), QStringLiteral("wrong"));
    s.selectComputer(pc);
    QCOMPARE(s.computer(), pc);
    try {
        s.refresh();
        QFAIL("a wrong password logged in");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("wrong user name or password")), qPrintable(e.message()));
    }
    s.setRemoteAccount(user.name(), user.password());
    s.refresh();
    QCOMPARE(s.count(), 0);
    Task t = s.create(QStringLiteral("News_1204_2026_1830_0060QV"));
    // The task's own account is the throwaway user.
    t.setAccount(user.name(), user.password());
    t.triggers().create();
    t.save();
    s.refresh();
    QCOMPARE(s.count(), 1);
    // item() counts from 1.
    QCOMPARE(s.item(1).account(), user.name());

    // The file is the user's, and no file there holds the password.
    const QFileInfo saved(QDir(folder).filePath(QStringLiteral("news_1204_2026_1830_0060qv.task")));
    QVERIFY(saved.exists());
    // Written by the login's user, not by whoever runs the test.
    QCOMPARE(saved.owner(), user.name());
    // Neither the user's home nor the test's folder holds the password anywhere.
    QCOMPARE(filesHolding(user.home(), user.password()), QStringList());
    QCOMPARE(filesHolding(m_server.folder(), user.password()), QStringList());

    // A store folder the user cannot write: a clear error, nothing half-written.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
    try {
        Task late = s.create(QStringLiteral("Film"));
        late.triggers().create();
        late.save();
        QFAIL("a read-only store folder was written");
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("permission denied")), qPrintable(e.message()));
    }
    // Still only the first task's file: the refused save left no temporary behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A recording made on the PC the scheduler selected lands in that PC's store, not in this one's,
// and the duplicate and overlap checks of a second recording read that PC's tasks.
void TestSftpStoreFiles::recordingsOfTheSelectedPcAreChecked()
{
    using namespace qvpvr::recording;
    auto clock = std::make_shared<test::FakeClock>(); // 4 December 2026, 18:00
    // A local store folder that the remote save must never create, as checked after the save.
    const QString localFolder = QDir(m_server.folder()).filePath(QStringLiteral("local%1").arg(m_folder.size()));
    auto local = std::make_shared<LocalTaskStore>(localFolder);
    const SftpOptions options = m_server.options(m_folder);
    // Every remote store opens with the test's options, so the key login reaches this test's store
    // folder.
    TaskScheduler s(local, clock, [&](const QString &computer, const QString &user, const QString &password) {
        return openSftpTaskStore(computer, user, password, options);
    });
    // An empty password: the login relies on the test's key from the options.
    s.setRemoteAccount(SshServer::currentUser(), QString());
    // The computer is given with two leading backslashes and the port; the file on disk below
    // shows the selection still reaches this server.
    s.selectComputer(QStringLiteral("\\\\%1:%2").arg(m_server.computer()).arg(m_server.port()));

    RecordingTask r;
    r.title = QStringLiteral("News");
    r.channel = QStringLiteral("5");
    r.startDate = QDate(2026, 12, 5);
    r.startTime = QTime(20, 0);
    r.endDate = r.startDate;
    r.duration = 60;
    r.period = TriggerType::Daily;
    OptionSlots slots;
    // Slot 5 holds the option that carries the channel; listRows reads it back with the same text.
    slots[5] = QStringLiteral("-channel:");
    ComposeOptions composeOptions;
    composeOptions.programFolder = QStringLiteral("/usr/bin");
    composeOptions.tvApplication = QStringLiteral("/usr/bin/tv");
    composeOptions.markRecurring = false;
    composeOptions.markEndDate = false;
    // markRecurring and markEndDate are off, so the parameters carry no RecurringMark.
    const ComposedTask composed = compose(r, slots, composeOptions);
    Task t = s.create(composed.name);
    writeInto(t, composed, SshServer::currentUser());
    t.save();
    // A freshly saved task that has not run yet.
    QCOMPARE(t.status(), TaskStatus::HasNotRun);
    QVERIFY(!composed.parameters.contains(RecurringMark));

    // The single file is the task's safe key plus ".task", in the remote folder.
    QCOMPARE(onDisk(), QStringList{TaskStore::safeKey(composed.name) + QStringLiteral(".task")});
    // Nothing was written to this PC's store; its folder was never even made.
    QVERIFY(!QFileInfo::exists(localFolder));

    s.refresh();
    // The scheduler was refreshed, so the rows come from the selected PC's store.
    const ListWalk walk = listRows(s, slots[5], [](const QDateTime &d) { return d.toString(Qt::ISODate); });
    QCOMPARE(walk.rows.size(), 1);
    // The channel comes back from the "-channel:" option as "5".
    QCOMPARE(walk.rows.first().channel, QStringLiteral("5"));
    QStringList listed;
    for (const ListRow &row : walk.rows)
        listed << row.taskName;
    const QString suffix = nameSuffix(r.startDate, r.startTime, r.duration);
    // The listed name conflicts even with surrounding spaces in the title; "Film" below does not.
    QVERIFY(ListConflict(listed, QStringLiteral(" News "), suffix));
    QVERIFY(!ListConflict(listed, QStringLiteral("Film"), suffix));
    QVERIFY(!conflictVerdict(true, false, false, false).proceed);

    // Overlaps with the next run, read from that PC's store; recordings that only touch do not.
    QVERIFY(TimeConflict(s, QDateTime(r.startDate, QTime(20, 30)), 60));
    // 21:00 for 30 minutes starts as the run ends: they only touch.
    QVERIFY(!TimeConflict(s, QDateTime(r.startDate, QTime(21, 0)), 30));
    // 19:00 for 60 minutes ends at 20:00: touching, not overlapping.
    QVERIFY(!TimeConflict(s, QDateTime(r.startDate, QTime(19, 0)), 60));
    QVERIFY(!conflictVerdict(false, true, false, false).proceed);
    QVERIFY(conflictVerdict(false, true, true, false).proceed); // a reminder is never refused

    // This PC selected again: its own store, which holds nothing.
    s.selectComputer(QString());
    s.refresh();
    QCOMPARE(s.count(), 0);
    // The local store is empty, so the slot that clashed remotely is free here.
    QVERIFY(!TimeConflict(s, QDateTime(r.startDate, QTime(20, 30)), 60));
}

void TestSftpStoreFiles::openerSplitsThePort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("name") << QStringLiteral("pc1") << QStringLiteral("pc1") << 0;
    QTest::newRow("name and port") << QStringLiteral("pc1.local:2222") << QStringLiteral("pc1.local") << 2222;
    // Brackets mark an IPv6 address, so the colon after them starts the port.
    QTest::newRow("IPv6 and port") << QStringLiteral("[fe80::1]:2200") << QStringLiteral("fe80::1") << 2200;
    // A bare IPv6 address: its colons do not start a port, which stays 0.
    QTest::newRow("IPv6") << QStringLiteral("fe80::1") << QStringLiteral("fe80::1") << 0;
    // Text after the colon that is not a number is no port: the whole text stays the host.
    QTest::newRow("no port after colon") << QStringLiteral("pc1:x") << QStringLiteral("pc1:x") << 0;
}

void TestSftpStoreFiles::openerSplitsThePort()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    // Port 0 stands for no port given.
    const auto [h, p] = splitComputerName(typed);
    QCOMPARE(h, host);
    QCOMPARE(int(p), port);
}

// A main function without a GUI application runs every test slot of the class.
QTEST_GUILESS_MAIN(TestSftpStoreFiles)
#include "tst_sftpstorefiles.moc"
