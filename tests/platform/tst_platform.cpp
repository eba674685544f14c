// The small stand-ins: command-line splitting, headless answers, the data folder.
#include "datafolder.h"
#include "processstarter.h"
#include "prompter.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;

class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitCommandLine_data();
    void splitCommandLine();
    void headlessAnswers_data();
    void headlessAnswers();
    void dataFolder();
    void unwritableDataFolder();
};

void TestPlatform::splitCommandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    // An empty line gives no arguments at all, not one empty argument.
    QTest::newRow("empty") << "" << QStringList();
    // Leading blanks are skipped, so the first argument is -c12.
    QTest::newRow("leading blank of a WinTV line")
        << " -c12 -ntod -nss -qdef -startr:News_1204_2026_1830_0060QV.mpg -limit:3600"
        << QStringList{"-c12", "-ntod", "-nss", "-qdef", "-startr:News_1204_2026_1830_0060QV.mpg", "-limit:3600"};
    QTest::newRow("tabs and runs of blanks") << "a \t  b" << QStringList{"a", "b"};
    QTest::newRow("quotes group") << "-startr:\"My Show.mpg\" x" << QStringList{"-startr:My Show.mpg", "x"};
    // Empty quotes are kept as an empty argument, unlike runs of blanks.
    QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("escaped quote") << "a\\\"b" << QStringList{"a\"b"};
    QTest::newRow("backslashes before quote") << "\"a\\\\\" b" << QStringList{"a\\", "b"};
    QTest::newRow("backslashes elsewhere literal") << "c:\\tv\\rec x" << QStringList{"c:\\tv\\rec", "x"};
    // Inside quotes, a doubled quote gives a literal quote without closing the group.
    QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\"" << QStringList{"a\"b"};
    // Only blanks split the line, so $(rm -rf x);`y`|z becomes three plain words.
    QTest::newRow("shell characters are plain text") << "$(rm -rf x);`y`|z" << QStringList{"$(rm", "-rf", "x);`y`|z"};
}

void TestPlatform::splitCommandLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QCOMPARE(splitWindowsCommandLine(line), expected);
}

void TestPlatform::headlessAnswers_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << 0 << 1;
    QTest::newRow("critical OK") << 16 << 1;
    QTest::newRow("Yes/No") << 4 << 7;
    // 20 is 4 + 16 and 36 is 4 + 32; both answer 7, as 4 does.
    QTest::newRow("Yes/No critical") << 20 << 7;
    QTest::newRow("Yes/No question") << 36 << 7;
    QTest::newRow("OK/Cancel") << 1 << 2;
}

void TestPlatform::headlessAnswers()
{
    QFETCH(int, style);
    QFETCH(int, answer);
    HeadlessPrompter prompter;
    QCOMPARE(prompter.message(QStringLiteral("text"), style, QString()), answer);
}

void TestPlatform::dataFolder()
{
    QTemporaryDir dir;
    // The trailing slash is dropped: a/b/ is read back as a/b.
    qputenv("QVPVR_HOME", dir.filePath(QStringLiteral("a/b/")).toUtf8());
    QCOMPARE(dataFolderPath(), dir.filePath(QStringLiteral("a/b")));
    // An empty string means the folder was made; the check below confirms it exists.
    QCOMPARE(prepareDataFolder(dataFolderPath()), QString());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a/b"))).isDir());
    qunsetenv("QVPVR_HOME");
    // With QVPVR_HOME unset, the path becomes qvpvr under XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QCOMPARE(dataFolderPath(), dir.filePath(QStringLiteral("qvpvr")));
}

void TestPlatform::unwritableDataFolder()
{
    // Root may write anywhere, so the folder is made impossible: it would sit below a file.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    // Opening for writing creates the empty file the folder would have to sit below.
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString folder = dir.filePath(QStringLiteral("file/qvpvr"));
    const QString problem = prepareDataFolder(folder);
    // The problem text names the folder it could not make.
    QVERIFY(problem.contains(folder));
}

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
