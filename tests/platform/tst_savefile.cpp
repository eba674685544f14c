// Saves on a full disk: a task, a state record and a settings write each report the failure,
// leave the old file byte for byte as it was and leave no temporary file behind. The disk is made
// full with a file-size limit on this process, and where the machine allows it with a real small
// file system mounted in a mount namespace of a child process, so no mount outlives the test.
#include "error.h"
#include "inifile.h"
#include "localtaskstore.h"
#include "savefile.h"
#include "taskscheduler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvpvr;

namespace {

enum Save { TaskSave, StateSave, SettingsWrite };
const QString kTaskName = QStringLiteral("News");

// While it lives, writes that would make a file of this process larger than limit fail with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

struct Data
{
    QString folder;
    QString store() const { return QDir(folder).filePath(QStringLiteral("tasks")); }
    QString ini() const { return QDir(folder).filePath(QStringLiteral("qvsched.ini")); }
    QString file(Save what) const
    {
        LocalTaskStore s(store());
        return what == TaskSave ? s.definitionPath(s.keyFor(kTaskName))
               : what == StateSave ? s.statePath(s.keyFor(kTaskName))
                                   : ini();
    }
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The old versions of the three files.
void prepare(const Data &data)
{
    TaskScheduler scheduler(std::make_shared<LocalTaskStore>(data.store()), nullptr);
    Task task = scheduler.create(kTaskName);
    task.setParameters(QStringLiteral(" -c12"));
    task.triggers().create().beginDate = QDate(2030, 1, 1);
    task.save();
    TaskState state;
    state.revision = task.definition().revision;
    state.status = TaskStatus::Ready;
    LocalTaskStore(data.store()).writeState(LocalTaskStore::safeKey(kTaskName), state);
    if (!ini::writeValue(data.ini(), QStringLiteral("Options"), QStringLiteral("libpath"), QStringLiteral("/srv/tv")))
        throw PlatformError(QStringLiteral("the settings file cannot be prepared"));
}

struct Outcome
{
    bool reported = false;
    QString message;           // what the failure said, for a task or a state
    bool revisionKept = true;  // a failed task save leaves the task's revision alone
};

// A save of a longer text than the old one.
Outcome attempt(const Data &data, Save what)
{
    Outcome outcome;
    const QString longText(600, u'x');
    try {
        if (what == TaskSave) {
            TaskScheduler scheduler(std::make_shared<LocalTaskStore>(data.store()), nullptr);
            scheduler.refresh();
            Task task = scheduler.item(1);
            const QString revision = task.definition().revision;
            task.setParameters(longText);
            try {
                task.save();
            } catch (const PlatformError &) {
                outcome.revisionKept = task.definition().revision == revision;
                throw;
            }
        } else if (what == StateSave) {
            TaskState state;
            state.lastError = longText;
            LocalTaskStore(data.store()).writeState(LocalTaskStore::safeKey(kTaskName), state);
        } else {
            outcome.reported = !ini::writeValue(data.ini(), QStringLiteral("Options"), QStringLiteral("libpath"), longText);
        }
    } catch (const PlatformError &e) {
        outcome.reported = true;
        outcome.message = e.message();
    }
    return outcome;
}

QStringList temporaries(const Data &data)
{
    QStringList found;
    for (const QString &folder : {data.folder, data.store()})
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.startsWith(u'.'))
                found << name;
    return found;
}

// What a failed save of each kind must leave; empty when all is well.
QString check(const Data &data, Save what, const QByteArray &before, const Outcome &outcome, int error)
{
    const QString path = data.file(what);
    if (!outcome.reported)
        return path + QStringLiteral(": the failed save was reported as done");
    if (what != SettingsWrite
        && !(outcome.message.contains(path) && outcome.message.endsWith(QString::fromLocal8Bit(strerror(error)))))
        return path + QStringLiteral(": the message does not say why: ") + outcome.message;
    if (!outcome.revisionKept)
        return path + QStringLiteral(": the task took a new revision though nothing was saved");
    if (bytesOf(path) != before)
        return path + QStringLiteral(": the old file was changed: ") + QString::fromLatin1(bytesOf(path).left(80));
    if (const QStringList left = temporaries(data); !left.isEmpty())
        return QStringLiteral("temporary files were left: ") + left.join(u' ');
    return QString();
}

// Runs in the child process, with data folder on a small file system of its own.
int onFullDisk(const QString &folder)
{
    const Data data{folder};
    try {
        prepare(data);
    } catch (const PlatformError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    QByteArray before[3];
    for (Save what : {TaskSave, StateSave, SettingsWrite})
        before[what] = bytesOf(data.file(what));
    {
        QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return 1;
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
    }
    int failures = 0;
    for (Save what : {TaskSave, StateSave, SettingsWrite}) {
        const QString problem = check(data, what, before[what], attempt(data, what), ENOSPC);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileSizeLimit_data();
    void fileSizeLimit();
    void fullFileSystem();
    void replacedFileKeepsItsPermissions();
    void newFileOnlyWhenNameIsFree();
    void settingsWriterRemovesItsStaleTemporaries();
};

void TestSaveFile::fileSizeLimit_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("task save") << int(TaskSave);
    QTest::newRow("state save") << int(StateSave);
    QTest::newRow("settings write") << int(SettingsWrite);
}

void TestSaveFile::fileSizeLimit()
{
    QFETCH(int, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Data data{dir.path()};
    prepare(data);
    const QByteArray before = bytesOf(data.file(Save(what)));
    QVERIFY(before.size() > 16);
    Outcome outcome;
    {
        FileSizeLimit limit(16);
        QVERIFY(limit.isSet());
        outcome = attempt(data, Save(what));
    }
    const QString problem = check(data, Save(what), before, outcome, EFBIG);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSaveFile::fullFileSystem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Without root, a user namespace gives the right to mount.
    const QStringList unshare = ::geteuid() == 0 ? QStringList{"-m"} : QStringList{"-r", "-m"};
    QProcess probe;
    probe.start(QStringLiteral("unshare"), unshare + QStringList{"true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("this machine allows no mount namespace (unshare refused)");

    QProcess child;
    child.start(QStringLiteral("unshare"),
                unshare + QStringList{"sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; exec \"$2\" --on-full-disk \"$1\"",
                                      "sh", dir.path(), QCoreApplication::applicationFilePath()});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    if (child.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("this machine refused to mount a small file system: ") + QString::fromLocal8Bit(errors)));
    QVERIFY2(child.exitCode() == 0, errors.constData());
}

void TestSaveFile::replacedFileKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray name = QFile::encodeName(path);
    auto modeOf = [&] {
        struct stat st;
        return ::stat(name.constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    };
    saveFileWhole(path, "one");
    QVERIFY(::chmod(name.constData(), 0640) == 0);
    saveFileWhole(path, "two");
    QCOMPARE(bytesOf(path), QByteArray("two"));
    QCOMPARE(modeOf(), mode_t(0640));
    saveFileWhole(path, "three", SaveOptions{false, 0600});
    QCOMPARE(modeOf(), mode_t(0600));
}

void TestSaveFile::newFileOnlyWhenNameIsFree()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.task"));
    saveFileWhole(path, "first", SaveOptions{true, 0600});
    try {
        saveFileWhole(path, "second", SaveOptions{true, 0600});
        QFAIL("a taken name was saved over");
    } catch (const SaveError &e) {
        QCOMPARE(e.errorNumber(), EEXIST);
    }
    QCOMPARE(bytesOf(path), QByteArray("first"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.task"});
}

void TestSaveFile::settingsWriterRemovesItsStaleTemporaries()
{
    // What a killed writer left beside qvsched.ini goes at the first write of a process; a save in
    // progress (younger) and another file's temporaries stay.
    QTemporaryDir dir;
    const auto make = [&](const char *name, int minutesOld) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60 * minutesOld);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    make(".qvsave-qvsched.ini-a1B2c3", 10);
    make(".qvsave-qvsched.ini-d4E5f6", 1);
    make(".qvsave-registry.ini-g7H8i9", 10);
    QVERIFY(ini::writeValue(dir.filePath(QStringLiteral("qvsched.ini")), QStringLiteral("Options"),
                            QStringLiteral("libpath"), QStringLiteral("/srv/tv")));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral(".qvsave-qvsched.ini-d4E5f6"), QStringLiteral(".qvsave-registry.ini-g7H8i9"),
                                QStringLiteral("qvsched.ini")}));
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--on-full-disk") == 0)
        return onFullDisk(QFile::decodeName(argv[2]));
    QCoreApplication app(argc, argv);
    TestSaveFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefile.moc"
