// The parameter line read back by the recorder: both forms, the switches of the settings, titles
// that hold blanks or switches, and lines that cannot be read.
#include "launcherline.h"
#include "options.h"

#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::recording;

using Settings = QMap<QString, QString>; // Options key -> value as stored
using Head = LauncherLine::Head;
Q_DECLARE_METATYPE(Head)

namespace {

// The schedule creator's slots for these settings.
OptionSlots slotsFor(const Settings &settings)
{
    return GetOptions(OptionsOf::ScheduleCreator, [&](const QString &, const QString &key) {
        return settings.value(key, QStringLiteral("no data"));
    }).slots;
}

const QString kNews = QStringLiteral("News_1204_2026_1830_0060QV.mpg");

} // namespace

class TestLauncherLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void composedLinesReadBack_data();
    void composedLinesReadBack();
    void title_data();
    void title();
};

void TestLauncherLine::parse_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("line");
    QTest::addColumn<Head>("head");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QString>("error"); // a part of the message; empty when the line reads

    const Settings none;
    const QString std = QStringLiteral(" -c12 -ntod -nss -qdef -startr:");
    QTest::newRow("TV application's form") << none << std + kNews + " -limit:3600" << Head::None << "12" << kNews
                                           << 3600 << false << QStringList() << "";
    QTest::newRow("arguments joined, no leading blank")
        << none << "-c12 -ntod -nss -qdef -startr:" + kNews + " -limit:3600" << Head::None << "12" << kNews << 3600
        << false << QStringList() << "";
    QTest::newRow("off") << none << "off -c12 -ntod -nss -qdef -startr:News###_1204_2026_1830_0060QV.mpg -limit:3600"
                         << Head::Off << "12" << "News###_1204_2026_1830_0060QV.mpg" << 3600 << false << QStringList()
                         << "";
    QTest::newRow("remind") << none << "-remind -c7 -ntod -nss -qdef -startr:Film_1204_2026_2015_0090QV.mpg -limit:5400"
                            << Head::Remind << "7" << "Film_1204_2026_2015_0090QV.mpg" << 5400 << false
                            << QStringList() << "";
    QTest::newRow("mute before the file switch")
        << none << " -c12 -ntod -nss -qdef -mute -startr:" + kNews + " -limit:3600" << Head::None << "12" << kNews
        << 3600 << true << QStringList() << "";
    QTest::newRow("off and mute") << none << "off -c3 -ntod -nss -qdef -mute -startr:" + kNews + " -limit:60"
                                  << Head::Off << "3" << kNews << 60 << true << QStringList() << "";
    QTest::newRow("title with blanks")
        << none << std + "The Late Show_1204_2026_2330_0045QV.mpg -limit:2700" << Head::None << "12"
        << "The Late Show_1204_2026_2330_0045QV.mpg" << 2700 << false << QStringList() << "";
    QTest::newRow("title holding the length switch")
        << none << std + "Why -limit:5 matters_1204_2026_1830_0030QV.mpg -limit:1800" << Head::None << "12"
        << "Why -limit:5 matters_1204_2026_1830_0030QV.mpg" << 1800 << false << QStringList() << "";
    QTest::newRow("title holding the file switch and QV.mpg")
        << none << std + "A -startr:B QV.mpg C_1204_2026_1830_0001QV.mpg -limit:60" << Head::None << "12"
        << "A -startr:B QV.mpg C_1204_2026_1830_0001QV.mpg" << 60 << false << QStringList() << "";
    QTest::newRow("title holding the channel switch")
        << none << std + "-c99 Show_1204_2026_1830_0001QV.mpg -limit:60" << Head::None << "12"
        << "-c99 Show_1204_2026_1830_0001QV.mpg" << 60 << false << QStringList() << "";
    QTest::newRow("N/A switches are left out of the line")
        << Settings{{"cmdline1", "N/A"}, {"cmdline2", "N/A"}} << " -c12 -ntod -startr:" + kNews + " -limit:3600"
        << Head::None << "12" << kNews << 3600 << false << QStringList() << "";
    QTest::newRow("slots 3 and 4, one with a blank")
        << Settings{{"cmdline3", "-x"}, {"cmdline4", "-y z"}}
        << " -c12 -ntod -nss -qdef -x -y z -startr:" + kNews + " -limit:3600" << Head::None << "12" << kNews << 3600
        << false << QStringList() << "";
    const Settings changed{{"cmdwintv", "1"}, {"cmdline5", "-chan:"}, {"cmdline6", "-file="}, {"cmdline7", "-len="}};
    QTest::newRow("changed slots 5 to 7 with cmdwintv")
        << changed << " -chan:12 -ntod -nss -qdef -file=" + kNews + " -len=3600" << Head::None << "12" << kNews << 3600
        << false << QStringList() << "";
    Settings withoutCmdWinTV = changed;
    withoutCmdWinTV.remove("cmdwintv");
    QTest::newRow("changed slots 5 to 7 without cmdwintv: the defaults count")
        << withoutCmdWinTV << std + kNews + " -limit:3600" << Head::None << "12" << kNews << 3600 << false
        << QStringList() << "";
    QTest::newRow("changed slots 5 to 7 without cmdwintv: stored switches are not read")
        << withoutCmdWinTV << " -chan:12 -ntod -nss -qdef -file=" + kNews + " -len=3600" << Head::None << "" << ""
        << 0 << false << QStringList() << "no file switch \"-startr:\"";
    QTest::newRow("N/A length switch") << Settings{{"cmdwintv", "1"}, {"cmdline7", "N/A"}} << std + kNews + " 3600"
                                       << Head::None << "12" << kNews << 3600 << false << QStringList() << "";
    QTest::newRow("N/A file switch") << Settings{{"cmdwintv", "1"}, {"cmdline6", "N/A"}}
                                     << " -c12 -ntod -nss -qdef " + kNews + " -limit:3600" << Head::None << "12"
                                     << kNews << 3600 << false << QStringList() << "";
    QTest::newRow("N/A channel switch") << Settings{{"cmdwintv", "1"}, {"cmdline5", "N/A"}}
                                        << "off 12 -ntod -nss -qdef -startr:" + kNews + " -limit:3600" << Head::Off
                                        << "12" << kNews << 3600 << false << QStringList() << "";
    QTest::newRow("unknown switches are kept apart")
        << none << " -c12 -ntod -zzz -nss -startr:" + kNews + " -limit:60 -extra" << Head::None << "12" << kNews << 60
        << false << QStringList{"-zzz", "-extra"} << "";
    QTest::newRow("name of another form") << none << " -c1 -startr:clip.mpg -limit:60" << Head::None << "1"
                                          << "clip.mpg" << 60 << false << QStringList() << "";
    QTest::newRow("no channel switch") << none << " -ntod -startr:" + kNews + " -limit:60" << Head::None << ""
                                       << kNews << 60 << false << QStringList() << "";
    QTest::newRow("no file switch") << none << " -c12 -ntod -nss -qdef " + kNews + " -limit:3600" << Head::None << ""
                                    << "" << 0 << false << QStringList() << "no file switch";
    QTest::newRow("empty line") << none << "" << Head::None << "" << "" << 0 << false << QStringList()
                                << "no file switch";
    QTest::newRow("no file name") << none << " -c12 -startr: -limit:60" << Head::None << "" << "" << 0 << false
                                  << QStringList() << "no recording file name";
    QTest::newRow("no length") << none << std + kNews << Head::None << "" << "" << 0 << false << QStringList()
                               << "no recording length";
    QTest::newRow("no length switch") << none << std + kNews + " 3600" << Head::None << "" << "" << 0 << false
                                      << QStringList() << "no recording length";
    QTest::newRow("length not a number") << none << std + kNews + " -limit:abc" << Head::None << "" << "" << 0 << false
                                         << QStringList() << "\"-limit:abc\" is not a whole number";
    QTest::newRow("length with a fraction") << none << std + kNews + " -limit:60.5" << Head::None << "" << "" << 0
                                            << false << QStringList() << "not a whole number";
    QTest::newRow("length zero") << none << std + kNews + " -limit:0" << Head::None << "" << "" << 0 << false
                                 << QStringList() << "not a whole number";
    QTest::newRow("length too large") << none << std + kNews + " -limit:99999999999" << Head::None << "" << "" << 0
                                      << false << QStringList() << "not a whole number";
}

void TestLauncherLine::parse()
{
    QFETCH(Settings, settings);
    QFETCH(QString, line);
    QFETCH(QString, error);

    const LauncherLine r = parseLauncherLine(line, slotsFor(settings));
    if (!error.isEmpty()) {
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTEST(r.head, "head");
    QTEST(r.channel, "channel");
    QTEST(r.fileName, "fileName");
    QTEST(r.limit, "limit");
    QTEST(r.mute, "mute");
    QTEST(r.unknown, "unknown");
}

void TestLauncherLine::composedLinesReadBack_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("wintvOff");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<QString>("station");
    QTest::addColumn<int>("period");
    QTest::addColumn<Head>("head");

    QTest::newRow("once") << "News" << false << false << false << "" << int(TriggerType::Once) << Head::None;
    QTest::newRow("daily, muted") << "News" << false << false << true << "" << int(TriggerType::Daily) << Head::None;
    QTest::newRow("external tuner, viewer off")
        << "Match of the Day" << false << true << false << ExternalTunerStation << int(TriggerType::Weekly)
        << Head::Off;
    QTest::newRow("external tuner") << "Box" << false << false << false << ExternalTunerStation
                                    << int(TriggerType::Once) << Head::None;
    QTest::newRow("reminder") << "Film -limit:9 -startr:x" << true << false << true << "" << int(TriggerType::Once)
                              << Head::Remind;
}

void TestLauncherLine::composedLinesReadBack()
{
    QFETCH(QString, title);
    QFETCH(bool, reminder);
    QFETCH(bool, wintvOff);
    QFETCH(bool, mute);
    QFETCH(QString, station);
    QFETCH(int, period);

    RecordingTask r;
    r.title = title;
    r.channel = QStringLiteral("21");
    r.station = station;
    r.startDate = QDate(2026, 12, 4);
    r.startTime = QTime(20, 15);
    r.endDate = QDate(2026, 12, 31);
    r.duration = 90;
    r.period = period;
    r.weekDays = 2;
    r.reminder = reminder;
    r.wintvOff = wintvOff;
    r.mute = mute;
    const OptionSlots slots = slotsFor({});
    const ComposedTask task = compose(r, slots, {QStringLiteral("/opt/qvpvr/bin"), QStringLiteral("/opt/qvpvr/bin/qvsched")});

    const LauncherLine line = parseLauncherLine(task.parameters, slots);
    QVERIFY2(line.ok(), qPrintable(line.error));
    QTEST(line.head, "head");
    QCOMPARE(line.channel, r.channel);
    QCOMPARE(line.limit, 90 * 60);
    QCOMPARE(line.mute, mute);
    QCOMPARE(line.unknown, QStringList());
    QCOMPARE(titleOfFileName(line.fileName), title);
    QCOMPARE(line.fileName.contains(RecurringMark), period != TriggerType::Once);
}

void TestLauncherLine::title_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("once") << kNews << "News";
    QTest::newRow("recurring") << "News###_1204_2026_1830_0060QV.mpg" << "News";
    QTest::newRow("blanks") << "The Late Show_1204_2026_2330_0045QV.mpg" << "The Late Show";
    QTest::newRow("another form") << "clip.mpg" << "clip";
    QTest::newRow("too short for a suffix") << "QV.mpg" << "QV";
}

void TestLauncherLine::title()
{
    QFETCH(QString, fileName);
    QTEST(titleOfFileName(fileName), "title");
}

QTEST_GUILESS_MAIN(TestLauncherLine)
#include "tst_launcherline.moc"
