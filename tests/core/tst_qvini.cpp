// The settings store against hand-made qvsched.ini files: what reads return, and what writes
// leave of the rest of the file.
#include "qvini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;

class TestQVini : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString file(const QByteArray &contents)
    {
        static int n = 0;
        const QString name = m_dir.filePath(QStringLiteral("qvsched%1.ini").arg(++n));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            qFatal("cannot write fixture");
        return name;
    }
    static QByteArray bytes(const QString &name)
    {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

private Q_SLOTS:
    void read_data();
    void read();
    void readMissingFile();
    void write_data();
    void write();
    void refusedWritesLeaveTheFileAlone_data();
    void refusedWritesLeaveTheFileAlone();
    void writeThenReadElsewhere();
    void accentedKeyRoundTrips();
    void iniRWVerbs();
    void removeKey_data();
    void removeKey();
    void removeKeyLeavesAnUnreadableFileAlone();
};

void TestQVini::read_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray plain = "[Options]\nlibpath=/srv/tv\nappfile=mpv\n";
    QTest::newRow("plain value") << plain << "Options" << "libpath" << "/srv/tv";
    QTest::newRow("section in other case") << plain << "options" << "libpath" << "/srv/tv";
    QTest::newRow("key in other case") << plain << "Options" << "LIBPATH" << "/srv/tv";
    QTest::newRow("missing key") << plain << "Options" << "altmenu" << "no data";
    QTest::newRow("missing section") << plain << "Station/Channels" << "libpath" << "no data";
    QTest::newRow("empty value is Error") << QByteArray("[Options]\nlibpath=\n") << "Options" << "libpath" << "Error";
    QTest::newRow("blank value is Error") << QByteArray("[Options]\nlibpath=   \n") << "Options" << "libpath" << "Error";
    QTest::newRow("blanks around name and value") << QByteArray("[ Options ]\n  altmenu =  1  \n") << "Options" << "altmenu" << "1";
    QTest::newRow("surrounding quotes dropped") << QByteArray("[Options]\ncmdline5=\"-c\"\n") << "Options" << "cmdline5" << "-c";
    QTest::newRow("accented letter dropped") << QByteArray("[Options]\nlibpath=/srv/Vid\xe9os\n") << "Options" << "libpath" << "/srv/Vidos";
    QTest::newRow("utf-8 letter dropped") << QByteArray("[Options]\nlibpath=/srv/Vid\xc3\xa9os\n") << "Options" << "libpath" << "/srv/Vidos";
    QTest::newRow("tab inside dropped") << QByteArray("[Options]\nk=a\tb\n") << "Options" << "k" << "ab";
    QTest::newRow("only unprintable is empty, not Error") << QByteArray("[Options]\nk=\xe9\n") << "Options" << "k" << "";
    QTest::newRow("120 characters cut to 99") << QByteArray("[Options]\nk=" + QByteArray(120, 'x') + "\n") << "Options" << "k" << QString(99, u'x');
    QTest::newRow("cut before unprintables go") << QByteArray("[Options]\nk=" + QByteArray(98, 'x') + "\xe9yz\n") << "Options" << "k" << QString(98, u'x');
    QTest::newRow("utf-8 letter is one character for the cut")
        << QByteArray("[Options]\nk=" + QByteArray(97, 'x') + "\xc3\xa9yz\n") << "Options" << "k" << QString(97, u'x') + u'y';
    QTest::newRow("accented key") << QByteArray("[Station/Channels]\nT\xc3\xa9l\xc3\xa9 1=5\n") << "Station/Channels" << "T\u00e9l\u00e9 1" << "5";
    QTest::newRow("accented key in other case") << QByteArray("[Station/Channels]\nT\xc3\xa9l\xc3\xa9 1=5\n") << "Station/Channels" << "T\u00c9L\u00c9 1" << "5";
    QTest::newRow("accented section") << QByteArray("[Cha\xc3\xaenes]\nk=5\n") << "CHA\u00ceNES" << "k" << "5";
    QTest::newRow("latin-1 key is not the utf-8 key") << QByteArray("[Station/Channels]\nT\xe9l\xe9 1=5\n") << "Station/Channels" << "T\u00e9l\u00e9 1" << "no data";
    QTest::newRow("CR LF endings") << QByteArray("[Options]\r\nappfile=mpv\r\n") << "Options" << "appfile" << "mpv";
    QTest::newRow("no final newline") << QByteArray("[Options]\nappfile=mpv") << "Options" << "appfile" << "mpv";
    QTest::newRow("garbage lines around") << QByteArray("garbage\n=\n[Options\x01]\n[Options]\nnoequals\n;comment=1\nappfile=mpv\n")
                                          << "Options" << "appfile" << "mpv";
    QTest::newRow("first of two sections wins") << QByteArray("[Options]\nk=1\n[options]\nk=2\n") << "Options" << "k" << "1";
    QTest::newRow("first of two keys wins") << QByteArray("[Options]\nk=1\nK=2\n") << "Options" << "k" << "1";
    QTest::newRow("value holding equals") << QByteArray("[Options]\nk=a=b\n") << "Options" << "k" << "a=b";
    QTest::newRow("key before any section ignored") << QByteArray("k=1\n[Options]\n") << "Options" << "k" << "no data";
    QTest::newRow("key of another section") << QByteArray("[Other]\nk=1\n[Options]\nj=2\n") << "Options" << "k" << "no data";
}

void TestQVini::read()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(IniRW(file(contents), QStringLiteral("read"), section, key, QString()), expected);
}

void TestQVini::readMissingFile()
{
    QCOMPARE(IniRW(m_dir.filePath(QStringLiteral("none.ini")), QStringLiteral("read"), QStringLiteral("Options"),
                   QStringLiteral("libpath"), QString()),
             QStringLiteral("no data"));
}

void TestQVini::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << "Options" << "exttuner" << "12" << QByteArray("[Options]\nexttuner=12\n");
    QTest::newRow("replace in place, rest untouched")
        << QByteArray("; mine\n[Options]\r\nappfile=mpv\r\nexttuner=3\r\nzz garbage \xff\r\n")
        << "options" << "EXTTUNER" << "12"
        << QByteArray("; mine\n[Options]\r\nappfile=mpv\r\nEXTTUNER=12\r\nzz garbage \xff\r\n");
    QTest::newRow("new key after last line of section, CR LF kept")
        << QByteArray("[Options]\r\nappfile=mpv\r\n\r\n[Station/Channels]\r\nBBC=1\r\n")
        << "Options" << "exttuner" << "7"
        << QByteArray("[Options]\r\nappfile=mpv\r\nexttuner=7\r\n\r\n[Station/Channels]\r\nBBC=1\r\n");
    QTest::newRow("new key, no final newline")
        << QByteArray("[Options]\nappfile=mpv") << "Options" << "exttuner" << "7"
        << QByteArray("[Options]\nappfile=mpv\nexttuner=7\n");
    QTest::newRow("new section at the end, no final newline")
        << QByteArray("[Options]\nappfile=mpv") << "Station/Channels" << "BBC" << "1"
        << QByteArray("[Options]\nappfile=mpv\n[Station/Channels]\nBBC=1\n");
    QTest::newRow("empty value written as empty")
        << QByteArray("[Options]\nk=1\n") << "Options" << "k" << "" << QByteArray("[Options]\nk=\n");
}

void TestQVini::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const QString name = before.isEmpty() ? m_dir.filePath(QStringLiteral("fresh%1.ini").arg(QTest::currentDataTag()))
                                          : file(before);
    QVini ini;
    ini.setFileName(name);
    ini.setApplicationKey(section);
    QVERIFY(ini.SetValue(key, value));
    QCOMPARE(bytes(name), after);
    // no temporary file is left beside it (their names start with a dot)
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestQVini::refusedWritesLeaveTheFileAlone_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << "Options" << "k" << "a\nb";
    QTest::newRow("CR in value") << "Options" << "k" << "a\rb";
    QTest::newRow("equals in key") << "Options" << "k=x" << "1";
    QTest::newRow("empty key") << "Options" << " " << "1";
    QTest::newRow("bracket in section") << "Opt]ions" << "k" << "1";
    QTest::newRow("LF in section") << "Opt\nions" << "k" << "1";
}

void TestQVini::refusedWritesLeaveTheFileAlone()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray before = "[Options]\nk=1\n";
    const QString name = file(before);
    QVini ini;
    ini.setFileName(name);
    ini.setApplicationKey(section);
    QVERIFY(!ini.SetValue(key, value));
    QCOMPARE(bytes(name), before);
}

void TestQVini::writeThenReadElsewhere()
{
    const QString name = m_dir.filePath(QStringLiteral("shared.ini"));
    IniRW(name, QStringLiteral("write"), QStringLiteral("Options"), QStringLiteral("exttuner"), QStringLiteral("21"));
    QCOMPARE(IniRW(name, QStringLiteral("read"), QStringLiteral("OPTIONS"), QStringLiteral("exttuner"), QString()),
             QStringLiteral("21"));
}

void TestQVini::accentedKeyRoundTrips()
{
    const QString name = file("[Station/Channels]\nBBC=1\n");
    const QString channel = QStringLiteral("T\u00e9l\u00e9 1");
    IniRW(name, QStringLiteral("write"), QStringLiteral("Station/Channels"), channel, QStringLiteral("4"));
    IniRW(name, QStringLiteral("write"), QStringLiteral("station/channels"), QStringLiteral("T\u00c9L\u00c9 1"), QStringLiteral("5"));
    QCOMPARE(bytes(name), QByteArray("[Station/Channels]\nBBC=1\nT\xc3\x89L\xc3\x89 1=5\n"));
    QCOMPARE(IniRW(name, QStringLiteral("read"), QStringLiteral("Station/Channels"), channel, QString()), QStringLiteral("5"));
}

void TestQVini::iniRWVerbs()
{
    const QString name = file("[Options]\nk=1\n");
    QCOMPARE(IniRW(name, QStringLiteral("write"), QStringLiteral("Options"), QStringLiteral("k"), QStringLiteral("2")), QString());
    QCOMPARE(IniRW(name, QStringLiteral("Read"), QStringLiteral("Options"), QStringLiteral("k"), QString()), QString());
    QCOMPARE(IniRW(name, QStringLiteral("delete"), QStringLiteral("Options"), QStringLiteral("k"), QString()), QString());
    QCOMPARE(bytes(name), QByteArray("[Options]\nk=2\n"));
}

void TestQVini::removeKey_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("only that line goes, CR LF and the rest kept")
        << QByteArray("; mine\r\n[Options]\r\nruser=ann\r\nrpass=xxAyyBz\r\nzz \xff\r\n[Other]\r\nrpass=1\r\n")
        << "options" << "RPASS"
        << QByteArray("; mine\r\n[Options]\r\nruser=ann\r\nzz \xff\r\n[Other]\r\nrpass=1\r\n");
    QTest::newRow("every line of the key in every section of that name")
        << QByteArray("[Options]\nrpass=a\n[x]\ny=1\n[OPTIONS]\n rpass = b\nk=2\n")
        << "Options" << "rpass" << QByteArray("[Options]\n[x]\ny=1\n[OPTIONS]\nk=2\n");
    QTest::newRow("empty value") << QByteArray("[Options]\nrpass=\n") << "Options" << "rpass" << QByteArray("[Options]\n");
    QTest::newRow("last line without newline") << QByteArray("[Options]\nk=1\nrpass=abc") << "Options" << "rpass"
                                               << QByteArray("[Options]\nk=1\n");
    QTest::newRow("key missing: file untouched") << QByteArray("[Options]\nk=1") << "Options" << "rpass"
                                                 << QByteArray("[Options]\nk=1");
    QTest::newRow("other section only") << QByteArray("[Other]\nrpass=1\n") << "Options" << "rpass"
                                        << QByteArray("[Other]\nrpass=1\n");
}

void TestQVini::removeKey()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    const QString name = file(before);
    QVini ini;
    ini.setFileName(name);
    ini.setApplicationKey(section);
    QVERIFY(ini.RemoveKey(key));
    QCOMPARE(bytes(name), after);
    // gone, not empty: a read gives the default, where an empty value gives "Error"
    QCOMPARE(ini.GetValue(key, QStringLiteral("no data")), QStringLiteral("no data"));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    // a missing file has nothing to remove
    ini.setFileName(m_dir.filePath(QStringLiteral("none.ini")));
    QVERIFY(ini.RemoveKey(key));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.ini"))));
}

void TestQVini::removeKeyLeavesAnUnreadableFileAlone()
{
    const QString name = file("[Options]\nrpass=abc\n");
    QFile::setPermissions(name, QFileDevice::WriteOwner);
    QFile probe(name);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("this user reads files whatever their permissions (root)");
    QVini ini;
    ini.setFileName(name);
    ini.setApplicationKey(QStringLiteral("Options"));
    QVERIFY(!ini.RemoveKey(QStringLiteral("rpass")));
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(bytes(name), QByteArray("[Options]\nrpass=abc\n"));
}

QTEST_GUILESS_MAIN(TestQVini)
#include "tst_qvini.moc"

