// The options screen through its real controls: what it shows of qvsched.ini, that it writes
// exactly the keys the user changed and every other byte of the file stays, the values it refuses
// because they would not read back as written, and the test recording. With QVPVR_SHOT_DIR set,
// writes qvsched-options.png there, to look at.
#include "inifile.h"
#include "optionswindow.h"
#include "remotewalk.h"
#include "testservices.h"
#include "xpbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qvpvr;
using namespace qvpvr::recorder;
using namespace qvpvr::test;

namespace {

// A settings file as it is found in use: both spellings of the section, comments, keys of other
// programs, the remote scheduler's keys and CR LF line ends.
const QByteArray kSettings = "; settings of the TV recording scheduler\r\n"
                             "[options]\r\n"
                             "libpath=/srv/tv\r\n"
                             "appfile=/usr/bin/wintv2k\r\n"
                             "altmenu=1\r\n"
                             "cmdline1=N/A\r\n"
                             "cmdline0=\"-x\"\r\n"
                             "cmdline2=\r\n"
                             "rdomain=WORKGROUP\r\n"
                             "rpcname=DEN\r\n"
                             "ruser=ann\r\n"
                             "rpass=s3cret\r\n"
                             "exttuner=42\r\n"
                             "unknownkey = kept  as is \r\n"
                             "\r\n"
                             "[Station/Channels]\r\n"
                             "External Tuner=42\r\n"
                             "[Recorder]\r\n"
                             "Backend=v4l2\r\n"
                             "Device=/dev/video0\r\n";

struct Screen
{
    TestServices t;
    std::unique_ptr<OptionsWindow> w;

    explicit Screen(const QByteArray &settings = kSettings)
    {
        t.writeFile(QStringLiteral("qvsched.ini"), settings);
        w = std::make_unique<OptionsWindow>(t.services);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("the options screen was not shown");
    }
    template <typename T>
    T *child(const QString &name) const
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    void click(const QString &button) const { QTest::mouseClick(child<xpButton>(button), Qt::LeftButton); }
    QByteArray settings() const { return t.readFile(QStringLiteral("qvsched.ini")); }
    // The file as the settings store leaves it after these writes: the reference for "only these".
    QByteArray expectedAfter(const QByteArray &before, const QStringList &writes) const
    {
        const QString copy = t.path(QStringLiteral("expected.ini"));
        t.writeFile(QStringLiteral("expected.ini"), before);
        for (const QString &w : writes) {
            const QStringList parts = w.split(u'|');
            if (!ini::writeValue(copy, parts[0], parts[1], parts[2]))
                qFatal("cannot write the expected file");
        }
        return t.readFile(QStringLiteral("expected.ini"));
    }
    // "name=text:value", "name=check", "name=uncheck", "name=index:N"
    void apply(const QString &action) const
    {
        const qsizetype eq = action.indexOf(u'=');
        const QString name = action.left(eq);
        const QString what = action.mid(eq + 1);
        if (what.startsWith(QLatin1String("text:")))
            child<QLineEdit>(name)->setText(what.mid(5));
        else if (what == QLatin1String("check") || what == QLatin1String("uncheck"))
            child<QCheckBox>(name)->setChecked(what == QLatin1String("check"));
        else if (what.startsWith(QLatin1String("index:")))
            child<QComboBox>(name)->setCurrentIndex(what.mid(6).toInt());
        else
            qFatal("unknown action %s", qPrintable(action));
    }
};

} // namespace

class TestOptionsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheSettings();
    void onlyTheDesignedKeysHaveControls();
    void everyControlHasAnAccessibleName();
    void unchangedSaveWritesNothing();
    void newUserGetsTheLauncherAsRecorder();
    void writesExactlyTheChangedKeys_data();
    void writesExactlyTheChangedKeys();
    void refusesWhatWouldNotReadBack_data();
    void refusesWhatWouldNotReadBack();
    void browseChoosesOrRefusesFolder();
    void slotsFiveToSevenCountOnlyWithCmdWinTV();
    void cancelWritesNothing();
    void failedTestRecordingIsReported();
    void screenshot();
    void fitsSmallScreens_data();
    void fitsSmallScreens();
    void remoteReachesEveryControl();
    void escapeCloses();
};

void TestOptionsWindow::showsTheSettings()
{
    Screen s;
    QCOMPARE(s.child<QLineEdit>("libpath")->text(), QStringLiteral("/srv/tv"));
    QCOMPARE(s.child<QLineEdit>("appfile")->text(), QStringLiteral("/usr/bin/wintv2k"));
    QVERIFY(s.child<QCheckBox>("altmenu")->isChecked());
    QVERIFY(!s.child<QCheckBox>("wintvoff")->isChecked());
    // Slots as the program reads them: quotes dropped, "N/A" is off, an empty value reads "Error".
    QVERIFY(s.child<QCheckBox>("cmdline0on")->isChecked());
    QCOMPARE(s.child<QLineEdit>("cmdline0")->text(), QStringLiteral("-x"));
    QVERIFY(!s.child<QCheckBox>("cmdline1on")->isChecked());
    QCOMPARE(s.child<QLineEdit>("cmdline2")->text(), QStringLiteral("Error"));
    QVERIFY(!s.child<QCheckBox>("cmdline3on")->isChecked());
    QCOMPARE(s.child<QLineEdit>("cmdline5")->text(), QStringLiteral("-c"));
    QCOMPARE(s.child<QComboBox>("Backend")->currentText(), QStringLiteral("v4l2"));
    QCOMPARE(s.child<QLineEdit>("Device")->text(), QStringLiteral("/dev/video0"));
    QCOMPARE(s.child<QComboBox>("Format")->currentText(), QStringLiteral("auto"));
    QCOMPARE(s.child<QComboBox>("pvrinput")->currentData().toString(), QStringLiteral("1"));
}

void TestOptionsWindow::onlyTheDesignedKeysHaveControls()
{
    Screen s;
    const QStringList designed = {"cmdline0", "cmdline1", "cmdline2",   "cmdline3",   "cmdline4",       "cmdline5",
                                  "cmdline6", "cmdline7", "cmdwintv",   "altmenu",    "wintvoff",       "wintvmute",
                                  "conflictbypass", "24hrpickers", "libpath", "appfile", "pvrinput", "menustart",
                                  "unattend", "disprompts", "donotquit"};
    QStringList keys = OptionsWindow::optionKeys();
    keys.sort();
    QStringList expected = designed;
    expected.sort();
    QCOMPARE(keys, expected);
    for (const QString &key : designed)
        QVERIFY2(s.w->findChild<QWidget *>(key), qPrintable(key));
    for (const char *never : {"rdomain", "rpcname", "ruser", "rpass", "exttuner"})
        QVERIFY2(!s.w->findChild<QWidget *>(QString::fromLatin1(never)), never);
    for (QLineEdit *e : s.w->findChildren<QLineEdit *>())
        QVERIFY2(e->text() != QLatin1String("s3cret") && e->text() != QLatin1String("WORKGROUP"), qPrintable(e->objectName()));
}

void TestOptionsWindow::everyControlHasAnAccessibleName()
{
    Screen s;
    QStringList unnamed;
    for (QWidget *c : s.w->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QLineEdit *>(c) || qobject_cast<QCheckBox *>(c) || qobject_cast<QComboBox *>(c)
                             || qobject_cast<xpButton *>(c);
        if (control && c->parentWidget() && !qobject_cast<QComboBox *>(c->parentWidget()) && c->accessibleName().isEmpty())
            unnamed.append(c->objectName());
    }
    QCOMPARE(unnamed, QStringList());
}

void TestOptionsWindow::unchangedSaveWritesNothing()
{
    Screen s;
    s.click(QStringLiteral("Save"));
    QCOMPARE(s.settings(), kSettings);
    QVERIFY(!s.w->isVisible());
    QCOMPARE(s.t.prompter->shown.size(), 0);
}

void TestOptionsWindow::newUserGetsTheLauncherAsRecorder()
{
    Screen s("[Options]\nlibpath=/srv/tv\n");
    const QString launcher = s.t.services.programFolder + QStringLiteral("/qvsched");
    QCOMPARE(s.child<QLineEdit>("appfile")->text(), launcher);
    s.click(QStringLiteral("Save"));
    QCOMPARE(s.settings(), QByteArray("[Options]\nlibpath=/srv/tv\nappfile=") + launcher.toUtf8() + '\n');
}

void TestOptionsWindow::writesExactlyTheChangedKeys_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("writes"); // "section|key|value"

    QTest::newRow("library folder") << QStringList{"libpath=text:/srv/recordings"}
                                    << QStringList{"Options|libpath|/srv/recordings"};
    QTest::newRow("recorder program") << QStringList{"appfile=text:/usr/local/bin/rec"}
                                      << QStringList{"Options|appfile|/usr/local/bin/rec"};
    QTest::newRow("a switch switched off is N/A") << QStringList{"cmdline0on=uncheck"}
                                                  << QStringList{"Options|cmdline0|N/A"};
    QTest::newRow("a switch switched on") << QStringList{"cmdline1on=check", "cmdline1=text:-nss"}
                                          << QStringList{"Options|cmdline1|-nss"};
    QTest::newRow("slot 3 with a switch") << QStringList{"cmdline3on=check", "cmdline3=text:-quiet"}
                                          << QStringList{"Options|cmdline3|-quiet"};
    QTest::newRow("a switch emptied is off, never empty") << QStringList{"cmdline0=text:"}
                                                          << QStringList{"Options|cmdline0|N/A"};
    QTest::newRow("own channel, file and length switches")
        << QStringList{"cmdwintv=check", "cmdline6=text:-file:"}
        << QStringList{"Options|cmdwintv|1", "Options|cmdline6|-file:"};
    QTest::newRow("viewer off") << QStringList{"wintvoff=check"} << QStringList{"Options|wintvoff|1"};
    QTest::newRow("muted") << QStringList{"wintvmute=check"} << QStringList{"Options|wintvmute|1"};
    QTest::newRow("overlaps") << QStringList{"conflictbypass=check"} << QStringList{"Options|conflictbypass|1"};
    QTest::newRow("24 hours") << QStringList{"24hrpickers=check"} << QStringList{"Options|24hrpickers|1"};
    QTest::newRow("titles") << QStringList{"menustart=check"} << QStringList{"Options|menustart|1"};
    QTest::newRow("unattended") << QStringList{"unattend=check"} << QStringList{"Options|unattend|1"};
    QTest::newRow("menu look off") << QStringList{"altmenu=uncheck"} << QStringList{"Options|altmenu|0"};
    QTest::newRow("remote prompts") << QStringList{"disprompts=check", "donotquit=check"}
                                    << QStringList{"Options|disprompts|1", "Options|donotquit|1"};
    QTest::newRow("external tuner input") << QStringList{"pvrinput=index:2"} << QStringList{"Options|pvrinput|3"};
    QTest::newRow("backend") << QStringList{"Backend=index:3"} << QStringList{"Recorder|Backend|test"};
    QTest::newRow("device and format") << QStringList{"Device=text:/dev/video1", "Format=index:1"}
                                       << QStringList{"Recorder|Device|/dev/video1", "Recorder|Format|mpeg"};
    QTest::newRow("external tuner command")
        << QStringList{"ExternalInput=text:1", "ExternalTunerCommand=text:irsend SEND_ONCE box"}
        << QStringList{"Recorder|ExternalInput|1", "Recorder|ExternalTunerCommand|irsend SEND_ONCE box"};
    QTest::newRow("a recorder key emptied means not set") << QStringList{"Device=text:"}
                                                          << QStringList{"Recorder|Device|"};
}

void TestOptionsWindow::writesExactlyTheChangedKeys()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, writes);
    Screen s;
    for (const QString &a : actions)
        s.apply(a);
    s.click(QStringLiteral("Save"));
    QCOMPARE(s.t.prompter->messageTexts(), QStringList());
    QCOMPARE(s.settings(), s.expectedAfter(kSettings, writes));
    QVERIFY(!s.w->isVisible());
}

void TestOptionsWindow::refusesWhatWouldNotReadBack_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::newRow("library folder with an accent")
        << QString::fromUtf8("libpath=text:/home/ann/Vid\xc3\xa9os")
        << QString::fromUtf8("The library folder \"/home/ann/Vid\xc3\xa9os\" cannot be stored: the settings keep only the "
                             "plain characters 32 to 126");
    QTest::newRow("library folder of 100 characters")
        << "libpath=text:/" + QString(99, u'a') << "the settings keep 99 characters of a value and this one has 100";
    QTest::newRow("library folder emptied") << "libpath=text:" << "an empty value reads back as \"Error\"";
    QTest::newRow("switch with a trailing blank") << "cmdline0=text:-x " << "blanks at its start or end";
    QTest::newRow("switch in quotes") << "cmdline0=text:\"-x\"" << "read without the quotes";
    QTest::newRow("device with an accent") << QString::fromUtf8("Device=text:/dev/vid\xc3\xa9o") << "32 to 126";
}

void TestOptionsWindow::refusesWhatWouldNotReadBack()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    Screen s;
    s.apply(QStringLiteral("wintvoff=check")); // a good change does not go alone either
    s.apply(action);
    s.click(QStringLiteral("Save"));
    QCOMPARE(s.t.prompter->shown.size(), 1);
    QVERIFY2(s.t.prompter->shown[0].text.contains(message), qPrintable(s.t.prompter->shown[0].text));
    QCOMPARE(s.t.prompter->shown[0].style, int(MsgStyle::Exclamation));
    QCOMPARE(s.settings(), kSettings);
    QVERIFY(s.w->isVisible());
}

void TestOptionsWindow::browseChoosesOrRefusesFolder()
{
    Screen s;
    s.t.prompter->inputs.enqueue(QString::fromUtf8("/home/ann/Vid\xc3\xa9os"));
    s.click(QStringLiteral("browseLibpath"));
    QCOMPARE(s.t.prompter->shown.size(), 2);
    QCOMPARE(s.t.prompter->shown[0].kind, QStringLiteral("folder"));
    QVERIFY(s.t.prompter->shown[1].text.contains(QLatin1String("Choose or make a folder whose path has at most 99 plain characters")));
    QCOMPARE(s.child<QLineEdit>("libpath")->text(), QStringLiteral("/srv/tv"));

    s.t.prompter->inputs.enqueue(QStringLiteral("/srv/recordings"));
    s.click(QStringLiteral("browseLibpath"));
    QCOMPARE(s.t.prompter->shown.size(), 3);
    QCOMPARE(s.child<QLineEdit>("libpath")->text(), QStringLiteral("/srv/recordings"));

    s.click(QStringLiteral("useLauncher"));
    QCOMPARE(s.child<QLineEdit>("appfile")->text(), s.t.services.programFolder + QStringLiteral("/qvsched"));
}

void TestOptionsWindow::slotsFiveToSevenCountOnlyWithCmdWinTV()
{
    Screen s;
    QVERIFY(!s.child<QCheckBox>("cmdline5on")->isEnabled());
    QVERIFY(!s.child<QLineEdit>("cmdline7")->isEnabled());
    QVERIFY(s.child<QLineEdit>("cmdline4")->isEnabled() == s.child<QCheckBox>("cmdline4on")->isChecked());
    s.apply(QStringLiteral("cmdwintv=check"));
    QVERIFY(s.child<QCheckBox>("cmdline5on")->isEnabled());
    QVERIFY(s.child<QLineEdit>("cmdline7")->isEnabled());
}

void TestOptionsWindow::cancelWritesNothing()
{
    Screen s;
    s.apply(QStringLiteral("libpath=text:/elsewhere"));
    s.click(QStringLiteral("Cancel"));
    QVERIFY(!s.w->isVisible());
    QCOMPARE(s.settings(), kSettings);
}

void TestOptionsWindow::failedTestRecordingIsReported()
{
    Screen s;
    s.apply(QStringLiteral("Backend=index:1"));
    s.apply("Device=text:" + s.t.path(QStringLiteral("no-such-card")));
    QSignalSpy finished(s.w.get(), &OptionsWindow::testFinished);
    s.click(QStringLiteral("Test"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished[0][0].toBool(), false);
    const QString expected = "The test recording failed: the TV card " + s.t.path(QStringLiteral("no-such-card")) + " does not exist.";
    QCOMPARE(s.t.prompter->messageTexts(), QStringList{expected});
    QCOMPARE(s.t.prompter->shown[0].style, int(MsgStyle::Critical));
    QCOMPARE(s.child<QLabel>("testResult")->text(), expected);
    QCOMPARE(s.settings(), kSettings); // a test saves nothing
}

void TestOptionsWindow::screenshot()
{
    const QString dir = qEnvironmentVariable("QVPVR_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("QVPVR_SHOT_DIR names the folder for the screenshot");
    Screen s;
    s.w->fitTo(QSize(1280, 720));
    QTest::qWait(50); // laid out at its new size
    QVERIFY(s.w->grab().save(QDir(dir).filePath(QStringLiteral("qvsched-options.png"))));
}

void TestOptionsWindow::fitsSmallScreens_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("1280 x 720") << QSize(1280, 720) << false;
    QTest::newRow("1280 x 720 at 1.5, as auto sizes it") << QSize(853, 480) << true;
    QTest::newRow("full HD at 2.5") << QSize(768, 432) << true;
}

void TestOptionsWindow::fitsSmallScreens()
{
    QFETCH(QSize, room);
    QFETCH(bool, scrolls);
    Screen s;
    s.w->fitTo(room);
    QTest::qWait(0);
    QVERIFY(s.w->width() <= room.width() && s.w->height() <= room.height());
    // Save and Cancel are in sight whole.
    for (const char *name : {"Save", "Cancel"}) {
        const auto *button = s.child<xpButton>(name);
        QVERIFY(s.w->rect().contains(QRect(button->mapTo(s.w.get(), QPoint(0, 0)), button->size())));
    }
    auto *area = s.w->findChild<QScrollArea *>(QStringLiteral("optionsArea"));
    QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
    // The last field comes into sight when the remote reaches it.
    auto *last = s.w->findChild<QWidget *>(QStringLiteral("ExternalTunerCommand"));
    QVERIFY(last);
    s.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    last->setFocus();
    QTRY_VERIFY(area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size())));
}

void TestOptionsWindow::remoteReachesEveryControl()
{
    Screen s;
    s.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    QCOMPARE(qvpvr::test::remoteTraps(s.w.get()), QStringList());
}

void TestOptionsWindow::escapeCloses()
{
    // Escape, and the remote's Back, are Cancel: nothing is saved.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
        Screen s;
        s.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
        const QByteArray before = s.settings();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : s.w.get(), key);
        QTRY_VERIFY(!s.w->isVisible());
        QCOMPARE(s.settings(), before);
    }
}

QTEST_MAIN(TestOptionsWindow)
#include "tst_optionswindow.moc"
