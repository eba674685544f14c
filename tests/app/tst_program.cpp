// The real qvpvrsched process: a headless start without a display or with one that cannot be
// reached, and a data folder it cannot use.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

class TestProgram : public QObject
{
    Q_OBJECT
private:
    static QString program() { return qEnvironmentVariable("QVPVR_BIN_DIR") + QStringLiteral("/qvpvrsched"); }
    static QProcessEnvironment headlessEnvironment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QVPVR_HOME"), home);
        return env;
    }

private Q_SLOTS:
    void headlessStart_data();
    void headlessStart();
    void unusableDataFolder();
};

void TestProgram::headlessStart_data()
{
    QTest::addColumn<QString>("display"); // DISPLAY, empty for none

    QTest::newRow("no display") << QString();
    // A display number no X server on this machine uses.
    QTest::newRow("display that cannot be reached") << QStringLiteral(":187");
}

void TestProgram::headlessStart()
{
    QFETCH(QString, display);
    if (!display.isEmpty() && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1)))
        QSKIP("an X server is running at the display meant to be unreachable");

    QTemporaryDir home;
    QFile ini(home.filePath(QStringLiteral("qvsched.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Options]\nappfile=mpv\n");
    ini.close();

    QProcessEnvironment env = headlessEnvironment(home.path());
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // The program's own quieting is under test, and category names must show in what it prints.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program(), {});
    QVERIFY(process.waitForStarted());
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += process.readAllStandardError()).contains("running headless"), 30000);
    const QString log = home.filePath(QStringLiteral("qvpvrserr.log"));
    auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logText().endsWith("DI Dedudariz Log file closed\r\n"), 30000);
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(30000));
    errors += process.readAllStandardError();

    // The window started the task service for its store; it outlives the window by design.
    auto servicePid = [&] {
        QFile lock(home.filePath(QStringLiteral("tasks/.qvtaskd.lock")));
        return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(servicePid() > 0, 30000);
    const qint64 pid = servicePid();
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 30000);

    // Its one line, and none of the toolkit's talk about displays and platform plugins.
    QVERIFY2(errors.contains("qvpvrsched: no display, running headless until stopped (Ctrl-C); "
                             "messages go to standard error\n"),
             errors.constData());
    QVERIFY2(!errors.contains("qt.qpa") && !errors.contains("platform plugin"), errors.constData());
}

void TestProgram::unusableDataFolder()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString home = dir.filePath(QStringLiteral("file/qvpvr"));

    QProcess process;
    process.setProcessEnvironment(headlessEnvironment(home));
    process.start(program(), {});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QVERIFY2(process.readAllStandardError().contains(home.toUtf8()), "the message names the folder");
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
