// Options as each window loads them: defaults, overrides, quoting and "N/A".
#include "options.h"
#include "qvini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvpvr;

using Slots = QStringList;
Q_DECLARE_METATYPE(OptionsRequest)

class TestOptions : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    Options load(OptionsRequest window, const QByteArray &ini)
    {
        const QString name = m_dir.filePath(QStringLiteral("qvsched.ini"));
        QFile::remove(name);
        if (!ini.isNull()) {
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
                qFatal("cannot write fixture");
        }
        return GetOptions(window, [&](const QString &section, const QString &key) {
            return IniRW(name, QStringLiteral("read"), section, key, QString());
        });
    }
    static Slots slotsOf(const Options &o) { return Slots(o.slots.begin(), o.slots.begin() + 8); }

private Q_SLOTS:
    void optionSlots_data();
    void optionSlots();
    void flags_data();
    void flags();
    void leadingNumber_data();
    void leadingNumber();
};

void TestOptions::optionSlots_data()
{
    QTest::addColumn<OptionsRequest>("window");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<Slots>("expected");

    const Slots defaults = {"-ntod", "-nss", "-qdef", "", "", "-c", "-startr:", "-limit:"};
    const auto main = OptionsOf::MainWindow;
    const auto creator = OptionsOf::ScheduleCreator;
    const auto editor = OptionsOf::ScheduleEditor;

    QTest::newRow("main: no file") << main << QByteArray() << defaults;
    QTest::newRow("creator: no file") << creator << QByteArray() << defaults;
    QTest::newRow("editor: no file") << editor << QByteArray() << defaults;

    Slots na = defaults;
    na[1] = "";
    QTest::newRow("N/A empties slot 1") << creator << QByteArray("[Options]\ncmdline1=N/A\n") << na;

    // The INI read drops one pair of quotes; a value quoted twice loses both pairs.
    Slots quoted = defaults;
    quoted[0] = "-x";
    QTest::newRow("quoted switch") << main << QByteArray("[Options]\ncmdline0=\"\"-x\"\"\n") << quoted;

    Slots mainOther = defaults;
    mainOther[5] = "-ch";
    QTest::newRow("main: slot 5 stored") << main << QByteArray("[Options]\ncmdline5=-ch\n") << mainOther;
    QTest::newRow("creator: slot 5 stored, cmdwintv absent") << creator << QByteArray("[Options]\ncmdline5=-ch\n") << defaults;
    QTest::newRow("creator: slot 5 stored, cmdwintv 1")
        << creator << QByteArray("[Options]\ncmdwintv=1\ncmdline5=-ch\n") << mainOther;
    QTest::newRow("editor: slot 5 stored, cmdwintv 2") << editor << QByteArray("[Options]\ncmdwintv=2\ncmdline5=-ch\n") << defaults;

    Slots errorSlot = defaults;
    errorSlot[2] = "Error";
    QTest::newRow("empty value becomes Error") << creator << QByteArray("[Options]\ncmdline2=\n") << errorSlot;

    Slots slot3 = defaults;
    slot3[3] = "-mute";
    QTest::newRow("slot 3 stored") << creator << QByteArray("[Options]\ncmdline3=-mute\n") << slot3;
    QTest::newRow("main: slot 4 N/A stays empty") << main << QByteArray("[Options]\ncmdline4=N/A\n") << defaults;
}

void TestOptions::optionSlots()
{
    QFETCH(OptionsRequest, window);
    QFETCH(QByteArray, ini);
    QFETCH(Slots, expected);
    const Options o = load(window, ini);
    QCOMPARE(slotsOf(o), expected);
    QCOMPARE(o.slots[8], QString());
}

void TestOptions::flags_data()
{
    QTest::addColumn<OptionsRequest>("window");
    QTest::addColumn<QByteArray>("ini");
    // AltMenu, CmdWinTV, wintvoff, wintvmute, ConflictBypass, TwentyFourHourPickers, ClashWeeks
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("pickerFormat");

    const QByteArray all =
        "[options]\naltmenu=1\ncmdwintv=1\nwintvoff=1\nwintvmute=1\nconflictbypass=5\n24hrpickers=1\nclashweeks=3\n";
    QTest::newRow("main: none") << OptionsOf::MainWindow << QByteArray() << QList<int>{0, 0, 0, 0, 0, 0, 8} << "hh:mm AP";
    QTest::newRow("creator: none") << OptionsOf::ScheduleCreator << QByteArray() << QList<int>{0, 0, 0, 0, 0, 0, 8}
                                   << "hh:mm AP";
    QTest::newRow("main: all") << OptionsOf::MainWindow << all << QList<int>{1, 0, 0, 0, 0, 0, 3} << "hh:mm AP";
    QTest::newRow("creator: all") << OptionsOf::ScheduleCreator << all << QList<int>{0, 1, 1, 1, 5, 1, 3} << "HH:mm";
    // The editor reads the by-pass option for its clash notice only.
    QTest::newRow("editor: all") << OptionsOf::ScheduleEditor << all << QList<int>{0, 1, 0, 1, 5, 1, 3} << "HH:mm";
    QTest::newRow("main: altmenu 2 is not 1") << OptionsOf::MainWindow << QByteArray("[Options]\naltmenu=2\n")
                                              << QList<int>{0, 0, 0, 0, 0, 0, 8} << "hh:mm AP";
    QTest::newRow("creator: words count as 0") << OptionsOf::ScheduleCreator
                                               << QByteArray("[Options]\nwintvoff=yes\n24hrpickers=\n")
                                               << QList<int>{0, 0, 0, 0, 0, 0, 8} << "hh:mm AP";
    QTest::newRow("creator: clash weeks out of range") << OptionsOf::ScheduleCreator
                                                       << QByteArray("[Options]\nclashweeks=0\n")
                                                       << QList<int>{0, 0, 0, 0, 0, 0, 8} << "hh:mm AP";
}

void TestOptions::flags()
{
    QFETCH(OptionsRequest, window);
    QFETCH(QByteArray, ini);
    QFETCH(QList<int>, expected);
    QFETCH(QString, pickerFormat);
    const Options o = load(window, ini);
    QCOMPARE((QList<int>{o.AltMenu, o.CmdWinTV, o.wintvoff, o.wintvmute, o.ConflictBypass, o.TwentyFourHourPickers,
                         o.ClashWeeks}),
             expected);
    QCOMPARE(o.pickerFormat(), pickerFormat);
}

void TestOptions::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "12" << 12.0;
    QTest::newRow("blanks and trailing words") << " 1 2 abc" << 12.0;
    QTest::newRow("sign and decimals") << "-2.5x" << -2.5;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("dangling exponent") << "7e" << 7.0;
    QTest::newRow("word") << "no data" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
}

void TestOptions::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(::leadingNumber(text), expected);
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"

