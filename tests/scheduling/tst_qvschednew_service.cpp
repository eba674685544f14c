// Recordings made in the schedule creator, seen from outside the program: read back with
// "qvtasks show" field by field, and one recording run by the task service (on its settable
// clock) with the recorder qvsched, whose file appears in the library folder.
#include "makeservices.h"
#include "creatorfixture.h"
#include "servicefixture.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QRadioButton>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>

using namespace qvpvr;

namespace {

// The creator over the data folder of a service fixture, its programs those of the build.
struct CreatorOnStore
{
    // Held by reference, so the fixture must outlive this object; its home() is the data folder
    // that both the creator and qvtasks read.
    test::ServiceFixture &fixture;
    // Collects the messages the creator shows; the tests check messageTexts() for the scheduling
    // confirmation.
    std::shared_ptr<test::ScriptedPrompter> prompter = std::make_shared<test::ScriptedPrompter>();
    // Given to the services in open(), so the creator reads the time from here; the constructor
    // sets it to test::kCreatorNow.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // Null until open() succeeds in building it; the tests reach its widgets directly through this
    // pointer.
    std::unique_ptr<qvschednew> d;

    // Writes qvsched.ini into the fixture's home before any creator exists, so open() must come
    // after construction; a failed open or a short write aborts the whole test run.
    CreatorOnStore(test::ServiceFixture &f, const QByteArray &ini) : fixture(f)
    {
        clock->current = test::kCreatorNow;
        QFile file(QDir(f.home()).filePath(QStringLiteral("qvsched.ini")));
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
            qFatal("cannot write qvsched.ini");
    }
    bool open()
    {
        // The program folder comes from QVPVR_BIN_DIR, which is where the build puts its programs;
        // the prompter and clock are the shared ones above, so the tests see what the creator
        // shows and control what time it reads.
        const Services services = makeServices(ServiceParts{fixture.home(), qEnvironmentVariable("QVPVR_BIN_DIR"), prompter,
                                                            clock, std::make_shared<test::RecordingProcessStarter>(),
                                                            nullptr});
        d = std::make_unique<qvschednew>(services);
        d->show();
        d->activateWindow();
        // Returns false if the window never becomes active; type() sends keys to the focused
        // widget, so it needs an active window.
        return QTest::qWaitForWindowActive(d.get());
    }
    // A left click with no modifier keys at the widget's centre, as a user would click.
    void click(QWidget *w) const { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Selects the whole box so that the typed text replaces what is there, then presses Tab to
    // move focus away and end the edit.
    void type(QLineEdit *box, const QString &text) const
    {
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
};

// The account name of the effective user, or an empty string when the passwd lookup fails;
// readBack expects the task's "Account:" line to show it.
QString userName()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

} // namespace

class TestQvschednewService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readBack_data();
    void readBack();
    void recordedByTheService();
};

// The names and triggers follow from what the creator offers at the test clock, 2026-12-04 18:05:
// "News_1204_2026_1805_0030QV" is title, month and day, year, time and minutes, then QV, and
// -limit:1800 is 30 minutes in seconds. The recurring rows carry ### after the title in the file
// name only, and OptPeriod/ChkWeekDay indexes 1 and 5 show as "Mon Fri".
void TestQvschednewService::readBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("shown"); // lines of "qvtasks show", $BIN for the program folder
    QTest::newRow("once") << "once" << "News_1204_2026_1805_0030QV"
                          << QStringList{"Name: News_1204_2026_1805_0030QV", "Application: /opt/tv/wintv",
                                         "Parameters:  -c1 -ntod -nss -qdef -startr:News_1204_2026_1805_0030QV.mpg -limit:1800",
                                         "Marker text: HCW Scheduler PVRFile", "Author text: DI Dedudariz", "Flags: 0x3002",
                                         "Trigger 1: once from 2026-12-04 at 18:05, 30 minutes"};
    // Duration 60 names the task 0060 and gives -limit:3600, but with WinTV off the trigger runs
    // 61 minutes and is ended at the end of the duration.
    QTest::newRow("daily with an end date and WinTV off")
        << "daily" << "Morning Show_1204_2026_1805_0060QV"
        << QStringList{"Name: Morning Show_1204_2026_1805_0060QV", "Application: /opt/tv/wintv",
                       "Parameters:  -c1 -ntod -nss -qdef -startr:Morning Show###_1204_2026_1805_0060QV.mpg -limit:3600",
                       "Marker text: HCW Scheduler PVRFile", "Author text: DI Dedudariz", "Flags: 0x3002",
                       "Trigger 1: daily from 2026-12-04 at 18:05 until 2027-01-08, 61 minutes, ended at the end of the duration"};
    // A reminder's application is qvsched in the program folder, not the configured appfile, and
    // its parameters begin with -remind instead of a blank.
    QTest::newRow("weekly reminder")
        << "weekly" << "Match_1204_2026_1805_0030QV"
        << QStringList{"Name: Match_1204_2026_1805_0030QV", "Application: $BIN/qvsched",
                       "Parameters: -remind -c1 -ntod -nss -qdef -startr:Match###_1204_2026_1805_0030QV.mpg -limit:1800",
                       "Marker text: HCW Scheduler PVRFile", "Author text: DI Dedudariz", "Flags: 0x3002",
                       "Trigger 1: weekly on Mon Fri from 2026-12-04 at 18:05, 30 minutes"};
}

void TestQvschednewService::readBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, shown);
    test::ServiceFixture fixture;
    // The appfile option becomes the "Application:" line of the non-reminder rows.
    CreatorOnStore c(fixture, "[Options]\nappfile=/opt/tv/wintv\n");
    QVERIFY(c.open());
    if (kind == QLatin1String("once")) {
        c.type(c.d->titlename, QStringLiteral("News"));
    } else if (kind == QLatin1String("daily")) {
        c.type(c.d->titlename, QStringLiteral("Morning Show"));
        c.click(c.d->OptPeriod[1]);
        c.click(c.d->ChkEndDate);
        // The date is set directly on the picker instead of being typed.
        c.d->DTPicker2->setDate(QDate(2027, 1, 8));
        c.click(c.d->chkwintvoff);
        c.type(c.d->txtduration, QStringLiteral("60"));
    } else {
        c.type(c.d->titlename, QStringLiteral("Match"));
        c.click(c.d->OptPeriod[2]);
        c.click(c.d->ChkWeekDay[1]);
        c.click(c.d->ChkWeekDay[5]);
        c.click(c.d->ChkReminder);
    }
    // The submit button; the confirmation is the last message, so earlier messages do not fail the
    // check.
    c.click(c.d->xpButton1);
    QCOMPARE(c.prompter->messageTexts().constLast(), QStringLiteral("Your show has been scheduled"));

    QByteArray out;
    // qvtasks must exit 0; its standard output is collected into out.
    QCOMPARE(fixture.qvtasks({QStringLiteral("show"), name}, &out), 0);
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    // Each expected line must match a whole output line once $BIN becomes the program folder; a
    // failure prints the missing line and the full output.
    for (const QString &line : std::as_const(shown))
        QVERIFY2(lines.contains(QString(line).replace(QStringLiteral("$BIN"), qEnvironmentVariable("QVPVR_BIN_DIR"))),
                 qPrintable(line + QStringLiteral("\nnot in:\n") + QString::fromUtf8(out)));
    QVERIFY(lines.contains(QStringLiteral("Account: ") + userName()));
    // The task has only been saved, so the service has not run it yet.
    QVERIFY(lines.contains(QStringLiteral("Status: has not run")));
}

void TestQvschednewService::recordedByTheService()
{
    // The test is skipped when ffmpeg is not found on PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed (scripts/deps.sh installs it)");
    test::ServiceFixture fixture;
    const QString library = QDir(fixture.home()).filePath(QStringLiteral("library"));
    QVERIFY(QDir().mkpath(library));
    const QString recorder = test::ServiceFixture::binary("qvsched");
    // The recorder program is qvsched itself, recordings go to the new library folder, and the
    // recorder uses the backend named test.
    CreatorOnStore c(fixture, "[Options]\nappfile=" + recorder.toUtf8() + "\nlibpath=" + library.toUtf8()
                                  + "\n[Recorder]\nbackend=test\n");
    QVERIFY(c.open());
    c.type(c.d->titlename, QStringLiteral("Road Test"));
    // One minute gives the 0001 in the file name and a one-minute trigger.
    c.type(c.d->txtduration, QStringLiteral("1"));
    c.click(c.d->xpButton1);
    // Exactly one message: the confirmation, with no warning before it.
    QCOMPARE(c.prompter->messageTexts(), QStringList{"Your show has been scheduled"});

    // The service's clock runs from a few seconds before the recording's start, 18:05.
    fixture.serviceNow = QDateTime(test::kCreatorNow.date(), QTime(18, 4, 57));
    // The service starts on its own clock at 18:04:57, so the recording is due three seconds
    // later.
    QVERIFY(fixture.startService());
    const QString file = QDir(library).filePath(QStringLiteral("Road Test_1204_2026_1805_0001QV.mpg"));
    // Polls for up to 60 seconds until the file exists and is not empty; a once recording has no
    // ### in its file name.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 60000);
    // Exactly one file is in the library, so the recorder left nothing else there.
    QCOMPARE(QDir(library).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

QTEST_MAIN(TestQvschednewService)
#include "tst_qvschednew_service.moc"
