// The remote scheduler driven through its controls, with the other PCs in memory: the remembered
// boxes and the password's move to the keyring, the PCs of the network, the chosen PC's
// recordings and their deletion, recordings created there from the schedule creator and the
// schedule editor's button, and what an unreachable PC or a refused login leaves. With
// QVPVR_SHOT_DIR set, it also renders the screenshot.
#include "../scheduling/creatorfixture.h"
#include "cutcolumns.h"
#include "helperstorefiles.h"
#include "otherpcs.h"
#include "qvini.h"
#include "qvschededit.h"
#include "remotewalk.h"
#include "rscheduler.h"
#include "taskfile.h"
#include "waiting.h"
#include "wiring.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QRadioButton>

#include <QDateTimeEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace qvpvr;
using test::kCreatorNow;
using test::MemoryStoreFiles;

namespace {

// The password that the tests type into the password box; later checks search the log, the data
// folder and the other PC's files for it to prove it was stored only in the keyring and handed
// only to the connection.
const QString kPassword = QStringLiteral("s3cret-Pw");
// The message, in box() form, that each failing case in failingPc expects after Schedule is
// pressed.
const QString kNotScheduled = QStringLiteral("16|Error Message|Your show was not scheduled");
// The message that failingPc expects when choosing the PC fails to reach, log into or read the
// other PC.
const QString kListError =
    QStringLiteral("16|DI Dedudariz|An Error occurred listing scheduled task on select computer");

// Builds the "style|title|text" form that messages() produces, so a test can compare the prompts
// shown with a plain list; for example box(64, "System Message", "Your show has been scheduled")
// gives "64|System Message|Your show has been scheduled".
QString box(int style, const QString &title, const QString &text)
{
    // The two-argument arg() fills %2 and %3 in one pass, so a title that itself contains "%3" is
    // not replaced a second time by the text.
    return QStringLiteral("%1|%2|%3").arg(style).arg(title, text);
}

// A recording in a PC's store as the program writes it.
void addRecordingTo(const std::shared_ptr<StoreFiles> &files, const QString &title, const QDateTime &start, int minutes)
{
    // A scheduler over a task store on the given files, with a fake clock, writes the recording in
    // the same format the program uses; nothing is kept after the function returns.
    TaskScheduler scheduler(std::make_shared<TaskStore>(files), std::make_shared<test::FakeClock>());
    test::addRecordingTo(scheduler, QStringLiteral("/bin"), title, start, minutes);
}

QList<Task> tasksOf(const std::shared_ptr<StoreFiles> &files)
{
    // Reads back everything the store holds, through the same scheduler path that writes it, so
    // tests compare what another PC would see.
    TaskScheduler scheduler(std::make_shared<TaskStore>(files), std::make_shared<test::FakeClock>());
    // Loads the store's tasks before counting them; without it count() would not reflect the
    // files.
    scheduler.refresh();
    QList<Task> tasks;
    // The scheduler's items are numbered from 1 to count(), not from 0.
    for (int i = 1; i <= scheduler.count(); ++i)
        tasks.append(scheduler.item(i));
    return tasks;
}

// Collects the display text of one column, one entry per row in model order, which is the order
// the user sees in an unsorted list.
QStringList column(const QTreeView *list, int col)
{
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out.append(list->model()->index(i, col).data().toString());
    return out;
}

void click(QWidget *w)
{
    // Clicks the middle of the widget, as a real mouse press would, rather than calling a slot
    // directly.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Replaces a box's text as a user does, then leaves it with Tab.
void typeAndLeave(QLineEdit *box, const QString &text)
{
    // Mouse focus first, so that the later Tab really takes focus away from the box and the
    // dialog's on-leave handling runs, which stores the setting or selects the PC.
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    // Select all and Delete empty the box, so an empty text leaves it blank and exercises the
    // "emptied" cases.
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The remote scheduler over a data folder of its own, one other PC "PC1" in memory.
struct Remote
{
    // Test services with their own data folder, fake clock, prompter, keyring and quit counter.
    test::TestServices t;
    // Other PCs served from memory; opened records every connection the dialog asked for, and
    // unreachable and password simulate failures.
    test::OtherPcs pcs;
    // The network listing the "List PCs in Domain" button reads; listing, versions and stopAt are
    // set per test.
    std::shared_ptr<test::ListedPcs> listed = std::make_shared<test::ListedPcs>();
    // PC1's store; tests add recordings to it and read back what the dialog wrote there.
    std::shared_ptr<MemoryStoreFiles> pc1;
    // Every line the dialog logs, collected so tests can check that failures are logged and the
    // password is not.
    QStringList log;
    // Declared last, so the dialog is destroyed before log and the other members it refers to.
    std::unique_ptr<RScheduler> d;

    explicit Remote(const QByteArray &options = {})
    {
        // The clock is set before anything reads it, so all times are relative to kCreatorNow,
        // 18:00 on 4 December 2026 as the recording names below show.
        t.clock->current = kCreatorNow;
        // Each test's extra options are appended after the appfile line, inside [Options]; they
        // must end in a newline like the rows do.
        t.writeFile(QStringLiteral("qvsched.ini"), "[Options]\nappfile=/opt/tv/wintv\n" + options);
        pcs.attach(t);
        // Replaces the network listing with the in-memory one after attach, so "List PCs in
        // Domain" reads from listed.
        t.services.networkPcs = listed;
        pc1 = pcs.add(QStringLiteral("PC1"));
    }
    bool open()
    {
        // The logging lambda captures this, so the Remote must outlive the dialog; the member
        // order above guarantees it.
        d = std::make_unique<RScheduler>(t.services, nullptr, [this](const QString &line) { log.append(line); });
        return activate(d.get());
    }
    // Static so it also works on dialogs opened by the creator or the editor; keyboard and mouse
    // tests need the window both exposed and active.
    static bool activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        return QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w);
    }
    // Only prompts of kind "message" count; their order is the order the user saw them.
    QStringList messages() const
    {
        QStringList out;
        for (const test::PromptRecord &r : t.prompter->shown)
            if (r.kind == QLatin1String("message"))
                out << box(r.style, r.title, r.text);
        return out;
    }
    // The recording the creator hands over, as SchedTaskR makes it.
    static void handOver(RScheduler *d, const QString &title, const QDateTime &start, int minutes,
                         bool reminder = false, bool bypass = false)
    {
        // Fills only the fields the remote path needs; the recording ends on the day it starts.
        recording::RemoteRecording create;
        create.recording.title = title;
        create.recording.channel = QStringLiteral("4");
        create.recording.startDate = start.date();
        create.recording.startTime = start.time();
        create.recording.endDate = start.date();
        create.recording.duration = minutes;
        create.recording.reminder = reminder;
        // The program folder and TV application match those written into qvsched.ini, so the
        // created task's parameters look like the program's own.
        create.slots = defaultSlots();
        create.programFolder = QStringLiteral("/bin");
        create.tvApplication = QStringLiteral("/opt/tv/wintv");
        create.conflictBypass = bypass;
        // The end for the display row is start plus the minutes in seconds, e.g. 30 minutes gives
        // start plus 1800 seconds.
        const QDateTime end = start.addSecs(minutes * 60);
        d->setHandOver({{title, QStringLiteral("4"), start, end}, create});
    }
    // PC1 chosen in the box, with the account typed.
    void choosePc1()
    {
        // The order matters: user and password must be set before the PC name, because leaving the
        // PC name box opens the connection with them.
        typeAndLeave(d->txtuser, QStringLiteral("ann"));
        typeAndLeave(d->txtpassword, kPassword);
        typeAndLeave(d->txtpcname, QStringLiteral("PC1"));
    }
};

} // namespace

class TestRScheduler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controls();
    void restoresSettings_data();
    void restoresSettings();
    void pcNameBox_data();
    void pcNameBox();
    void listsPcsOfTheDomain_data();
    void listsPcsOfTheDomain();
    void aSilentNetworkIsNotWaitedForWithTheRemote();
    void choosingAPcListsItsRecordings();
    void createdFromTheCreator_data();
    void createdFromTheCreator();
    void creatorChecks_data();
    void creatorChecks();
    void duplicateAndOverlap_data();
    void duplicateAndOverlap();
    void deleteAsks_data();
    void deleteAsks();
    void failingPc_data();
    void failingPc();
    void noPcName();
    void passwordMovesToTheKeyring_data();
    void passwordMovesToTheKeyring();
    void passwordWrittenNowhere();
    void editorButton();
    void screenshot();
    void remoteReachesEveryControl();
};

// Checks captions, headers and hidden carrier widgets, and that opening reaches no other PC.
void TestRScheduler::controls()
{
    Remote r;
    // The same start on both PCs; only the name tells whose recordings the list shows.
    addRecordingTo(r.pc1, QStringLiteral("Elsewhere"), kCreatorNow.addSecs(3600), 30);
    test::addRecording(r.t.services, QStringLiteral("Here"), kCreatorNow.addSecs(3600), 30);
    QVERIFY(r.open());
    QCOMPARE(r.d->windowTitle(), QStringLiteral("RE Rurora Rodivivir"));
    QCOMPARE(r.d->xpButton1->Caption(), QStringLiteral("&Schedule"));
    QCOMPARE(r.d->xpButton2->Caption(), QStringLiteral("&List PCs in Domain"));
    QCOMPARE(r.d->xpButton3->Caption(), QStringLiteral("E&xit"));
    QCOMPARE(r.d->xpButton4->Caption(), QStringLiteral("&Refresh List"));
    QCOMPARE(r.d->lvServers->headerItem()->text(0), QStringLiteral("PC in Network"));
    QCOMPARE(r.d->lvServers->headerItem()->text(1), QStringLiteral("O.S. Version"));
    QCOMPARE(r.d->ListTasks->model()->headerData(2, Qt::Horizontal), QStringLiteral("Recording to File Name "));
    QCOMPARE(r.d->txtpassword->echoMode(), QLineEdit::Password);
    // The carriers are out of sight and out of the Tab order.
    for (QWidget *carrier : std::initializer_list<QWidget *>{r.d->titlename, r.d->DTPicker1, r.d->DTPicker4}) {
        QVERIFY(!r.d->rect().intersects(carrier->geometry()));
        QCOMPARE(carrier->focusPolicy(), Qt::NoFocus);
    }
    // Image1 acts as the delete button, so it must have an accessible name.
    QVERIFY(!r.d->Image1->accessibleName().isEmpty());
    // On opening, the list shows this PC's recordings, and no other PC was asked.
    QCOMPARE(column(r.d->ListTasks, 0), QStringList{"Here"});
    QVERIFY(r.pcs.opened.isEmpty());
    QVERIFY(r.messages().isEmpty());
}

void TestRScheduler::restoresSettings_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QStringList>("boxes"); // domain, PC, user, password
    // With no options written, all four boxes start empty.
    QTest::newRow("never written") << QByteArray() << QStringList{"", "", "", ""};
    // The PC name is stored with its leading backslashes and shown as stored; the password is
    // never restored from these lines.
    QTest::newRow("remembered") << QByteArray("rdomain=home\nrpcname=\\\\PC1\nruser=ann\n")
                                << QStringList{"home", "\\\\PC1", "ann", ""};
    QTest::newRow("written empty reads back Error: shown empty")
        << QByteArray("rdomain=\nrpcname=\nruser=\n") << QStringList{"", "", "", ""};
}

void TestRScheduler::restoresSettings()
{
    // Each row gives the extra ini lines and the expected texts of the domain, PC, user and
    // password boxes.
    QFETCH(QByteArray, options);
    QFETCH(QStringList, boxes);
    Remote r(options);
    QVERIFY(r.open());
    QCOMPARE(
        (QStringList{r.d->txtdomain->text(), r.d->txtpcname->text(), r.d->txtuser->text(), r.d->txtpassword->text()}),
        boxes);
    // Selecting happens only when the user acts: the remembered PC is not reached on opening.
    QVERIFY(r.pcs.opened.isEmpty());
    // Emptying a box forgets its setting instead of storing a value that reads back as "Error".
    typeAndLeave(r.d->txtdomain, QString());
    // IniRW returns "no data" when the key is missing, which proves the key was removed instead of
    // written empty.
    QCOMPARE(IniRW(r.t.services.settingsFile(), QStringLiteral("read"), QStringLiteral("Options"),
                   QStringLiteral("rdomain"), QString()),
             QStringLiteral("no data"));
    // Each box saves its own key when left; changing the domain does not disturb the user.
    typeAndLeave(r.d->txtdomain, QStringLiteral("Office"));
    typeAndLeave(r.d->txtuser, QStringLiteral("bob"));
    QCOMPARE(IniRW(r.t.services.settingsFile(), QStringLiteral("read"), QStringLiteral("Options"),
                   QStringLiteral("rdomain"), QString()),
             QStringLiteral("Office"));
    QCOMPARE(IniRW(r.t.services.settingsFile(), QStringLiteral("read"), QStringLiteral("Options"),
                   QStringLiteral("ruser"), QString()),
             QStringLiteral("bob"));
}

void TestRScheduler::pcNameBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // An empty PC name means this PC's recordings stay listed and no connection is opened.
    QTest::addColumn<QString>("selected"); // what the component was asked to open; empty: this PC
    QTest::newRow("without backslashes") << "PC1"
                                         << "\\\\PC1"
                                         << "PC1";
    QTest::newRow("with them") << "\\\\PC1"
                               << "\\\\PC1"
                               << "PC1";
    QTest::newRow("emptied: this PC") << ""
                                      << "\\\\"
                                      << "";
}

void TestRScheduler::pcNameBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    Remote r;
    addRecordingTo(r.pc1, QStringLiteral("Elsewhere"), kCreatorNow.addSecs(3600), 30);
    test::addRecording(r.t.services, QStringLiteral("Here"), kCreatorNow.addSecs(3600), 30);
    QVERIFY(r.open());
    typeAndLeave(r.d->txtpcname, typed);
    // The dialog adds the two leading backslashes when they are missing; an emptied box shows just
    // the two backslashes.
    QCOMPARE(r.d->txtpcname->text(), shown);
    QCOMPARE(IniRW(r.t.services.settingsFile(), QStringLiteral("read"), QStringLiteral("Options"),
                   QStringLiteral("rpcname"), QString()),
             shown);
    // The Schedule button's caption names the PC that Schedule will write to.
    QCOMPARE(r.d->xpButton1->Caption(), QStringLiteral("&Schedule to: ") + shown);
    // One connection for a named PC, none when the box is emptied.
    QCOMPARE(r.pcs.opened.size(), selected.isEmpty() ? 0 : 1);
    // Leaving the PC name box lists that PC's recordings at once; for an empty name this PC's
    // "Here" stays.
    QCOMPARE(column(r.d->ListTasks, 0), QStringList{selected.isEmpty() ? "Here" : "Elsewhere"});
    QVERIFY(r.messages().isEmpty());
}

void TestRScheduler::listsPcsOfTheDomain_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("rows"); // "name|version"
    // Empty means the test never stops waiting.
    QTest::addColumn<QString>("stopAt");   // the user stops waiting while this PC is asked
    // PC2 has no version in versions, so it does not answer and gets no row; the trailing comma
    // ends the listing.
    QTest::newRow("two answer, one does not") << "PC1,PC2,Den," << QStringList{"PC1|V 6.1", "Den|V 5.10"} << "";
    QTest::newRow("one PC") << "PC1," << QStringList{"PC1|V 6.1"} << "";
    // An empty listing stands for a failed one and gives an empty list without a message.
    QTest::newRow("listing failed") << "" << QStringList() << "";
    // The walk stops at the first empty name, so Den after ",," is never reached.
    QTest::newRow("empty name ends the walk") << "PC1,,Den," << QStringList{"PC1|V 6.1"} << "";
    // Stopping the wait while PC2 is asked leaves PC1's row and leaves Den unasked.
    QTest::newRow("not waited for: the rest is not asked") << "PC1,PC2,Den," << QStringList{"PC1|V 6.1"} << "PC2";
}

void TestRScheduler::listsPcsOfTheDomain()
{
    QFETCH(QString, listing);
    QFETCH(QStringList, rows);
    QFETCH(QString, stopAt);
    Remote r;
    // The listing is the comma-separated answer the network gives for the domain.
    r.listed->listing = listing;
    r.listed->stopAt = stopAt;
    r.listed->versions = {{QStringLiteral("PC1"), QStringLiteral("V 6.1")},
                          {QStringLiteral("Den"), QStringLiteral("V 5.10")}};
    QVERIFY(r.open());
    // The domain must be typed and left before listing, since the listing asks for that domain.
    typeAndLeave(r.d->txtdomain, QStringLiteral("HomeNet"));
    click(r.d->xpButton2);
    QStringList shown;
    // Each row is read as "name|version", the format of the rows column.
    for (int i = 0; i < r.d->lvServers->topLevelItemCount(); ++i)
        shown << r.d->lvServers->topLevelItem(i)->text(0) + u'|' + r.d->lvServers->topLevelItem(i)->text(1);
    QCOMPARE(shown, rows);
    QCOMPARE(r.listed->domainsAsked, QStringList{"HomeNet"}); // as typed
    QVERIFY(r.messages().isEmpty());
    // A second listing replaces the first.
    click(r.d->xpButton2);
    // The row count stays the same after a second listing, so old rows are cleared rather than
    // appended to.
    QCOMPARE(r.d->lvServers->topLevelItemCount(), rows.size());
}

// The listing through the store helper, here one that never answers: the dialog says that it waits,
// the remote's arrows move the focus and Enter starts nothing meanwhile, and Back ends the wait, not
// the dialog.
void TestRScheduler::aSilentNetworkIsNotWaitedForWithTheRemote()
{
    QTemporaryDir dir;
    // A shell script that sleeps ten minutes stands in for a store helper whose listing never
    // answers within the test.
    const QString helper = dir.filePath(QStringLiteral("silent-helper"));
    {
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexec sleep 600\n");
    }
    // The owner must be able to execute the script, or the listing would fail at once instead of
    // waiting.
    QVERIFY(QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Remote r;
    r.t.services.networkPcs = std::make_shared<HelperNetworkPcs>(helper);
    QVERIFY(r.open());
    r.d->xpButton2->setFocus(Qt::TabFocusReason);
    QString lineSays;
    QWidget *moved = nullptr;
    // The callback runs while the dialog waits; it records the waiting label's text of this dialog
    // and then drives the keyboard through the arrow keys, Return and Escape.
    test::duringWait([&](QWidget *line) {
        if (line->window() == r.d.get())
            lineSays = line->findChild<QLabel *>()->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        moved = QApplication::focusWidget();
        QTest::keyClick(moved, Qt::Key_Return); // starts nothing: no second listing, no dialog
        // Escape here ends the wait, as the remote's Back does, not the dialog itself.
        QTest::keyClick(moved, Qt::Key_Escape);
    });
    // Return on the focused list button starts the listing; keyClick returns only after the wait
    // loop has run the callback.
    QTest::keyClick(r.d->xpButton2, Qt::Key_Return);
    QCOMPARE(lineSays, QStringLiteral("Listing the PCs of the network..."));
    // Down moved the focus to another control of the same dialog while it was waiting.
    QVERIFY(moved && moved != r.d->xpButton2 && moved->window() == r.d.get());
    QVERIFY(r.d->isVisible());
    QCOMPARE(r.d->lvServers->topLevelItemCount(), 0);
    QVERIFY(r.messages().isEmpty());
    // The helper was told to stop, so no process is left waiting on the network.
    QVERIFY(r.t.services.networkPcs->stopped());
    // Out of the list with Left, back where the listing started.
    QTest::keyClick(moved, Qt::Key_Left);
    // On failure the message names the widget Left started from and the one it reached.
    QVERIFY2(QApplication::focusWidget() == r.d->xpButton2,
             qPrintable(test::nameOf(moved) + QStringLiteral(" -> ") + test::nameOf(QApplication::focusWidget())));
}

void TestRScheduler::choosingAPcListsItsRecordings()
{
    Remote r;
    // One PC, so the first row of the network list is PC1.
    r.listed->listing = QStringLiteral("PC1,");
    r.listed->versions = {{QStringLiteral("PC1"), QStringLiteral("V 6.1")}};
    addRecordingTo(r.pc1, QStringLiteral("Elsewhere"), kCreatorNow.addSecs(3600), 30);
    addRecordingTo(r.pc1, QStringLiteral("Later"), kCreatorNow.addSecs(7200), 45);
    test::addRecording(r.t.services, QStringLiteral("Here"), kCreatorNow.addSecs(3600), 30);
    QVERIFY(r.open());
    // User and password are typed before the row is chosen, because choosing opens the connection
    // with them.
    typeAndLeave(r.d->txtuser, QStringLiteral("ann"));
    typeAndLeave(r.d->txtpassword, kPassword);
    click(r.d->xpButton2);
    QTreeWidgetItem *row = r.d->lvServers->topLevelItem(0);
    QVERIFY(row);
    // Clicking the middle of the row's rectangle selects it as a user would.
    QTest::mouseClick(r.d->lvServers->viewport(), Qt::LeftButton, {}, r.d->lvServers->visualItemRect(row).center());
    QCOMPARE(r.d->txtpcname->text(), QStringLiteral("\\\\PC1"));
    QCOMPARE(r.d->xpButton1->Caption(), QStringLiteral("&Schedule to: \\\\PC1"));
    QCOMPARE(r.pcs.opened.size(), 1);
    // The name reaches the connection without the backslashes shown in the box.
    QCOMPARE(r.pcs.opened.at(0).computer, QStringLiteral("PC1"));
    QCOMPARE(r.pcs.opened.at(0).user, QStringLiteral("ann"));
    QCOMPARE(r.pcs.opened.at(0).password, kPassword);
    // Not refreshed by the click; "Refresh List" does it.
    QCOMPARE(column(r.d->ListTasks, 0), QStringList{"Here"});
    // Refresh List reads the chosen PC's store, replacing this PC's "Here".
    click(r.d->xpButton4);
    QCOMPARE(column(r.d->ListTasks, 0), (QStringList{"Elsewhere", "Later"}));
    // The file name is built from title, month and day, year, start time and minutes: 19:00 on 4
    // December 2026 for 30 minutes gives Elsewhere_1204_2026_1900_0030QV.
    QVERIFY(column(r.d->ListTasks, 2).at(0).startsWith(QLatin1String("Elsewhere_1204_2026_1900_0030QV")));
    QVERIFY(!column(r.d->ListTasks, 1).at(0).isEmpty());
    QVERIFY(r.messages().isEmpty());
}

void TestRScheduler::createdFromTheCreator_data()
{
    QTest::addColumn<QByteArray>("options");
    // Whether the creator showed the "scheduled" message after the remote dialog wrote the
    // recording.
    QTest::addColumn<bool>("told");  // "Your show has been scheduled"
    QTest::addColumn<bool>("stays"); // the remote dialog stays open for another
    // No option: the message is shown and the program quits.
    QTest::newRow("default: told, the program ends") << QByteArray() << true << false;
    QTest::newRow("unattend: ends at once") << QByteArray("unattend=1\n") << false << false;
    QTest::newRow("disprompts: not told") << QByteArray("disprompts=1\n") << false << false;
    // donotquit keeps the remote dialog open for another schedule while still showing the message.
    QTest::newRow("donotquit: stays open") << QByteArray("donotquit=1\n") << true << true;
}

void TestRScheduler::createdFromTheCreator()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, told);
    QFETCH(bool, stays);
    // The schedule creator on its own data folder, with the other PCs attached to its services.
    test::Creator c(options);
    test::OtherPcs pcs;
    pcs.attach(c.t);
    const auto pc1 = pcs.add(QStringLiteral("PC1"));
    QVERIFY(c.open());
    // Without a remote opener the creator's Schedule button would not open the remote dialog.
    c.d->setRemoteOpener(remoteOpener(c.t.services, {}));
    c.type(c.d->titlename, QStringLiteral("Late Film"));
    c.click(c.d->OptPeriod[1]); // daily: still no "###" on the other PC
    // Start 21:30 on the creator's day; it is 18:00 now, so the start lies ahead.
    c.d->DTPicker3->setTime(QTime(21, 30));
    c.click(c.d->chkwintvoff);

    bool wasModal = false;
    bool stayedOpen = false;
    QStringList listed;
    // The callback runs once the remote dialog shows modally; it fills the boxes, presses Schedule
    // and, only if the dialog is still open, Exit.
    test::whenModal<RScheduler>([&](RScheduler *d) {
        // The remote dialog must be modal over the creator, not a window of its own.
        wasModal = d->isModal() && d->parentWidget() == c.d.get();
        QVERIFY(Remote::activate(d));
        // The title typed in the creator arrives in the remote dialog's hidden carrier.
        QCOMPARE(d->titlename->text(), QStringLiteral("Late Film"));
        typeAndLeave(d->txtuser, QStringLiteral("ann"));
        typeAndLeave(d->txtpassword, kPassword);
        typeAndLeave(d->txtpcname, QStringLiteral("PC1"));
        click(d->xpButton1);
        listed = column(d->ListTasks, 0);
        stayedOpen = d->isVisible();
        if (stayedOpen)
            click(d->xpButton3); // Exit
    });
    // The creator's xpButton3 hands the recording over and opens the remote dialog; the callback
    // runs inside this click.
    c.click(c.d->xpButton3);
    QVERIFY(wasModal);
    QCOMPARE(stayedOpen, stays);
    QCOMPARE(listed, QStringList{"Late Film"});
    // The creator ends the program when the remote dialog closes; the remote dialog ends it first
    // unless "donotquit" keeps it open.
    QCOMPARE(*c.t.quits, stays ? 1 : 2);
    QVERIFY(!c.d->isVisible());

    const QList<Task> created = tasksOf(pc1);
    QCOMPARE(created.size(), 1);
    const Task &task = created.at(0);
    // 4 December 2026 at 21:30 for 30 minutes gives the name Late Film_1204_2026_2130_0030QV.
    QCOMPARE(task.name(), QStringLiteral("Late Film_1204_2026_2130_0030QV"));
    // The task runs under the user typed in the remote dialog.
    QCOMPARE(task.account(), QStringLiteral("ann"));
    QCOMPARE(task.markerText(), recording::MarkerText);
    QCOMPARE(task.authorText(), recording::AuthorText);
    QCOMPARE(task.flags(), recording::WrittenTaskFlags);
    QVERIFY(!task.parameters().contains(QLatin1String("###")));
    // The limit is the duration in seconds: 30 minutes times 60 gives 1800.
    QVERIFY(task.parameters().endsWith(QLatin1String("Late Film_1204_2026_2130_0030QV.mpg -limit:1800")));
    const Trigger &trigger = task.triggers().item(1);
    QCOMPARE(trigger.type, int(TriggerType::Daily));
    // The trigger lasts 31 minutes for a 30-minute recording and stops the task when that time
    // runs out.
    QCOMPARE(trigger.duration, 31);
    QCOMPARE(trigger.flags, TriggerFlags::KillAtDurationEnd);
    // Daily period from the creator: a daily trigger that begins on the creator's date.
    QCOMPARE(trigger.beginDate, QDate(2026, 12, 4));
    QCOMPARE(trigger.startTime, QTime(21, 30));
    // Nothing was written on this PC.
    QVERIFY(test::storedTasks(c.t.services).isEmpty());
    QCOMPARE(c.messages(),
             told ? QStringList{box(64, "System Message", "Your show has been scheduled")} : QStringList());
}

void TestRScheduler::creatorChecks_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("message");
    // A channel that is not a number is refused before the remote dialog opens.
    QTest::newRow("channel not a number")
        << "abc"
        << "30" << box(16, "Error Message", "You must have a channel entered in order to schedule");
    // A duration of 0 is refused by the creator before the remote dialog opens.
    QTest::newRow("duration 0") << "4"
                                << "0"
                                << box(16, "QV Error Message", "Please check the Duration, it must be greater than 0");
}

void TestRScheduler::creatorChecks()
{
    QFETCH(QString, channel);
    QFETCH(QString, duration);
    QFETCH(QString, message);
    test::Creator c;
    test::OtherPcs pcs;
    pcs.attach(c.t);
    QVERIFY(c.open());
    c.d->setRemoteOpener(remoteOpener(c.t.services, {}));
    // The channel and duration boxes are set directly; the check happens when the creator's button
    // is pressed.
    c.d->channel->setText(channel);
    c.d->txtduration->setText(duration);
    bool opened = false;
    // If the remote dialog ever opens, it is noted and closed at once so the test can go on.
    test::whenModal<RScheduler>([&](RScheduler *d) {
        opened = true;
        d->reject();
    });
    // accessiblePress activates the button as assistive technology would, without a mouse.
    c.d->xpButton3->accessiblePress();
    QVERIFY(!opened);
    QCOMPARE(c.messages(), QStringList{message});
    QCOMPARE(*c.t.quits, 0);
    QVERIFY(c.d->isVisible());
    // The checks the remote path skips: a start in the past is handed over all the same.
    c.d->channel->setText(QStringLiteral("4"));
    c.d->txtduration->setText(QStringLiteral("30"));
    // Two days later the start is in the past; the remote path does not check that and opens the
    // remote dialog all the same.
    c.t.clock->current = kCreatorNow.addDays(2);
    c.d->xpButton3->accessiblePress();
    // Polls for up to 20 seconds until the remote dialog has been seen.
    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    // The creator quits once, after the remote dialog it opened was rejected.
    QCOMPARE(*c.t.quits, 1);
}

void TestRScheduler::duplicateAndOverlap_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("created");
    // Every row's start is measured from the existing News recording on PC1, 19:00 to 19:30.
    const QDateTime existing = kCreatorNow.addSecs(3600); // 19:00 for 30 minutes
    const QString overlap =
        QStringLiteral("You have a TV schedule that overlappes with the one you are trying to create!");
    // Same title at the same start counts as a duplicate; nothing is created.
    QTest::newRow("duplicate") << existing << false << false
                               << QStringList{box(
                                      16, "DU ZUR Ozureruza",
                                      "This show seems to be already scheduled, check the list or change the title")}
                               << 0;
    // 19:10 to 19:40 overlaps 19:00 to 19:30 and is refused.
    QTest::newRow("overlap") << existing.addSecs(600) << false << false
                             << QStringList{box(16, "DU ZUR Ozureruza", overlap)} << 0;
    // With the bypass on, the overlap message is shown as information with style 64, followed by
    // the success message, and the recording is created.
    QTest::newRow("overlap, bypassed")
        << existing.addSecs(600) << false << true
        << QStringList{box(64, "DU ZUR Ozureruza",
                           overlap
                               + "\r\n\r\nThe Option By-Pass Time Conflict checker is enabled!\r\nConflict will be "
                                 "ignored and scheduling of this program will proceed!"),
                       box(64, "System Message", "Your show has been scheduled")}
        << 1;
    // A reminder is not checked for overlap and is created.
    QTest::newRow("overlapping reminder")
        << existing.addSecs(600) << true << false
        << QStringList{box(64, "System Message", "Your show has been scheduled")} << 1;
    // 19:30 starts exactly when the existing recording ends, which is no overlap.
    QTest::newRow("back to back") << existing.addSecs(1800) << false << false
                                  << QStringList{box(64, "System Message", "Your show has been scheduled")} << 1;
}

void TestRScheduler::duplicateAndOverlap()
{
    QFETCH(QDateTime, start);
    QFETCH(bool, reminder);
    QFETCH(bool, bypass);
    QFETCH(QStringList, messages);
    QFETCH(int, created);
    // donotquit keeps the dialog open after Schedule, so messages and the list can be read.
    Remote r("donotquit=1\n");
    addRecordingTo(r.pc1, QStringLiteral("News"), kCreatorNow.addSecs(3600), 30);
    // The same recording on this PC plays no part.
    test::addRecording(r.t.services, QStringLiteral("Other"), start, 30);
    QVERIFY(r.open());
    // The recording is handed over before the PC is chosen, just as the creator sets it before the
    // dialog opens.
    Remote::handOver(r.d.get(), QStringLiteral("News"), start, 30, reminder, bypass);
    r.choosePc1();
    click(r.d->xpButton1);
    QCOMPARE(r.messages(), messages);
    // PC1 held the News recording beforehand; created adds the new ones.
    QCOMPARE(tasksOf(r.pc1).size(), 1 + created);
    // The list is refreshed after scheduling and shows every task on PC1.
    QCOMPARE(r.d->ListTasks->model()->rowCount(), 1 + created);
    QVERIFY(r.d->isVisible());
    QCOMPARE(*r.t.quits, 0);
}

void TestRScheduler::deleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    // Yes deletes the first row, Elsewhere, leaving Later; No leaves both.
    QTest::newRow("yes") << int(Answer::Yes) << QStringList{"Later"};
    QTest::newRow("no") << int(Answer::No) << QStringList{"Elsewhere", "Later"};
}

void TestRScheduler::deleteAsks()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    Remote r;
    addRecordingTo(r.pc1, QStringLiteral("Elsewhere"), kCreatorNow.addSecs(3600), 30);
    addRecordingTo(r.pc1, QStringLiteral("Later"), kCreatorNow.addSecs(7200), 45);
    // This PC holds a recording of the same name, to prove deletion works on the chosen PC only.
    test::addRecording(r.t.services, QStringLiteral("Elsewhere"), kCreatorNow.addSecs(3600), 30);
    QVERIFY(r.open());
    r.choosePc1();
    // Nothing selected: nothing asked.
    r.d->ListTasks->setCurrentIndex(QModelIndex());
    click(r.d->Image1);
    QVERIFY(r.messages().isEmpty());

    const QModelIndex row = r.d->ListTasks->model()->index(0, 0);
    // Clicks the first row's rectangle to select Elsewhere.
    QTest::mouseClick(r.d->ListTasks->viewport(), Qt::LeftButton, {}, r.d->ListTasks->visualRect(row).center());
    // The answer is queued before the click so the confirmation prompt takes it.
    r.t.prompter->answers.enqueue(answer);
    click(r.d->Image1);
    // Style 4 with no title is the yes/no confirmation.
    QCOMPARE(r.messages(), QStringList{box(4, "", "Are you sure you want to delete selected TV recording schedule?")});
    QCOMPARE(column(r.d->ListTasks, 0), left);
    QStringList stored;
    for (const Task &task : tasksOf(r.pc1))
        stored << recording::titleOf(task.name(), task.markerText());
    QCOMPARE(stored, left);
    // This PC's recording of the same name stays.
    QCOMPARE(test::storedTasks(r.t.services).size(), 1);
}

void TestRScheduler::failingPc_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("onChoosing");
    // Unreachable PC, refused login and unreadable store all show the list error as soon as the PC
    // is chosen.
    QTest::newRow("unreachable") << "unreachable" << QStringList{kListError};
    QTest::newRow("login refused") << "password" << QStringList{kListError};
    QTest::newRow("store cannot be read") << "list" << QStringList{kListError};
    // A store that cannot be written still lists fine, so choosing shows nothing; the failure
    // comes at Schedule.
    QTest::newRow("store cannot be written") << "create" << QStringList();
}

void TestRScheduler::failingPc()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, onChoosing);
    Remote r("donotquit=1\n");
    // At 20:00, so the handed-over News at 19:00 neither duplicates nor overlaps it.
    addRecordingTo(r.pc1, QStringLiteral("Elsewhere"), kCreatorNow.addSecs(7200), 30);
    test::addRecording(r.t.services, QStringLiteral("Here"), kCreatorNow.addSecs(3600), 30);
    // A copy of PC1's files before the failing attempt, to prove nothing was half-written.
    const QMap<QString, QByteArray> before = r.pc1->files;
    if (failure == QLatin1String("unreachable"))
        r.pcs.unreachable.insert(QStringLiteral("PC1"));
    else if (failure == QLatin1String("password"))
        r.pcs.password = QStringLiteral("the right one");
    QVERIFY(r.open());
    Remote::handOver(r.d.get(), QStringLiteral("News"), kCreatorNow.addSecs(3600), 30);
    if (failure == QLatin1String("list"))
        r.pc1->failNext(MemoryStoreFiles::List, QStringLiteral("permission denied"));
    r.choosePc1();
    QCOMPARE(r.messages(), onChoosing);
    // The busy cursor set during the attempt must be restored even when it fails.
    QCOMPARE(QApplication::overrideCursor(), nullptr); // the hourglass is gone again
    // Nothing of this PC stands in the list for the PC chosen.
    QVERIFY(!column(r.d->ListTasks, 0).contains(QStringLiteral("Here")));

    // Clears the prompts from choosing, so only Schedule's messages are checked.
    r.t.prompter->shown.clear();
    if (failure == QLatin1String("list"))
        r.pc1->failNext(MemoryStoreFiles::List, QStringLiteral("permission denied"));
    if (failure == QLatin1String("create"))
        r.pc1->failNext(MemoryStoreFiles::Create, QStringLiteral("read-only file system"));
    click(r.d->xpButton1);
    QVERIFY(r.messages().contains(kNotScheduled));
    QCOMPARE(r.pc1->files, before);                       // nothing half-written
    // The only recording here is "Here"; the failed one was not written here instead.
    QVERIFY(test::storedTasks(r.t.services).size() == 1); // nor written here instead
    QVERIFY(r.d->isVisible());
    QCOMPARE(*r.t.quits, 0);
    // The failure's words are in the log, the password nowhere.
    QVERIFY(!r.log.isEmpty());
    QVERIFY(!r.log.join(u'\n').contains(kPassword));

    // The dialog goes on working once the PC answers.
    r.pcs.unreachable.clear();
    r.pcs.password.clear();
    r.t.prompter->shown.clear();
    click(r.d->xpButton1);
    QCOMPARE(r.messages(), QStringList{box(64, "System Message", "Your show has been scheduled")});
    // Elsewhere plus the new News.
    QCOMPARE(tasksOf(r.pc1).size(), 2);
    QCOMPARE(column(r.d->ListTasks, 0), (QStringList{"Elsewhere", "News"}));
}

void TestRScheduler::noPcName()
{
    Remote r;
    QVERIFY(r.open());
    Remote::handOver(r.d.get(), QStringLiteral("News"), kCreatorNow.addSecs(3600), 30);
    click(r.d->xpButton1);
    // Style 0 with no title; nothing is opened or written anywhere.
    QCOMPARE(r.messages(), QStringList{box(0, "", "Please enter a Remote PC Name")});
    QVERIFY(r.pcs.opened.isEmpty());
    QVERIFY(r.pc1->files.isEmpty());
    QVERIFY(test::storedTasks(r.t.services).isEmpty());
    QCOMPARE(*r.t.quits, 0);
    QVERIFY(r.d->isVisible());
}

void TestRScheduler::passwordMovesToTheKeyring_data()
{
    QTest::addColumn<QByteArray>("rpass");
    QTest::addColumn<bool>("keyringWorks");
    QTest::addColumn<QString>("password");
    // "pw!" scrambled: the 3rd, 7th and 11th characters.
    QTest::newRow("moved") << QByteArray("rpass=AbpCDewEFg!H\n") << true << "pw!";
    // When the keyring refuses, the line is removed from the file all the same.
    QTest::newRow("no keyring: still gone from the file") << QByteArray("rpass=AbpCDewEFg!H\n") << false << "pw!";
    // An empty rpass reads back as "Error" and shows an empty password box.
    QTest::newRow("empty: Error read") << QByteArray("rpass=\n") << true << "";
}

void TestRScheduler::passwordMovesToTheKeyring()
{
    QFETCH(QByteArray, rpass);
    QFETCH(bool, keyringWorks);
    QFETCH(QString, password);
    Remote r("ruser=ann\n" + rpass + "wintvoff=1\n");
    // refuse makes the keyring fail to store, for the "no keyring" row.
    r.t.keyring->refuse = !keyringWorks;
    QVERIFY(r.open());
    QCOMPARE(r.d->txtpassword->text(), password);
    // The keyring holds the password only when it accepted it and there was one.
    if (keyringWorks && !password.isEmpty())
        QCOMPARE(r.t.keyring->secrets.value(QStringLiteral("rpass")), password);
    // Removed, not emptied; every other line stays as it was.
    QCOMPARE(r.t.readFile(QStringLiteral("qvsched.ini")),
             QByteArray("[Options]\nappfile=/opt/tv/wintv\nruser=ann\nwintvoff=1\n"));
    QVERIFY(!r.log.join(u'\n').contains(QStringLiteral("pw!")));
    // Once: a second opening reads the keyring.
    r.d.reset();
    r.t.keyring->refuse = false;
    // The keyring now holds another value, which proves the second opening reads from the keyring
    // and not the file.
    r.t.keyring->secrets.insert(QStringLiteral("rpass"), QStringLiteral("kept"));
    QVERIFY(r.open());
    QCOMPARE(r.d->txtpassword->text(), QStringLiteral("kept"));
}

void TestRScheduler::passwordWrittenNowhere()
{
    Remote r("donotquit=1\n");
    QVERIFY(r.open());
    Remote::handOver(r.d.get(), QStringLiteral("News"), kCreatorNow.addSecs(3600), 30);
    r.choosePc1();
    click(r.d->xpButton1);
    QCOMPARE(tasksOf(r.pc1).size(), 1);
    // The typed password is kept in the keyring under rpass.
    QCOMPARE(r.t.keyring->secrets.value(QStringLiteral("rpass")), kPassword);
    // The last connection opened received the password.
    QCOMPARE(r.pcs.opened.last().password, kPassword); // it reached the connection, and only it
    // Walks every file under the data folder, hidden ones and subfolders included, and fails
    // naming the file that holds the password.
    QDirIterator files(r.t.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(kPassword.toUtf8()), qPrintable(file.fileName()));
    }
    // PC1's store files must not hold the password either.
    for (const QByteArray &bytes : std::as_const(r.pc1->files))
        QVERIFY(!bytes.contains(kPassword.toUtf8()));
    QVERIFY(!r.log.join(u'\n').contains(kPassword));
    // An emptied box forgets it.
    typeAndLeave(r.d->txtpassword, QString());
    // Emptying the password box removes the key from the keyring rather than storing an empty
    // value.
    QVERIFY(!r.t.keyring->secrets.contains(QStringLiteral("rpass")));
}

void TestRScheduler::editorButton()
{
    test::TestServices t;
    test::OtherPcs pcs;
    pcs.attach(t);
    // PC1 already holds Elsewhere, which the remote dialog opened from the editor must list.
    addRecordingTo(pcs.add(QStringLiteral("PC1")), QStringLiteral("Elsewhere"), kCreatorNow.addSecs(3600), 30);
    t.clock->current = kCreatorNow;
    qvschededit editor(t.services);
    // The editor's button opens the remote dialog only through this opener.
    editor.setRemoteOpener(remoteOpener(t.services, {}));
    recording::EditedRecording edited;
    // 20:00 to 20:30 on 4 December 2026, since kCreatorNow is 18:00.
    edited.start = kCreatorNow.addSecs(7200);
    edited.end = kCreatorNow.addSecs(9000);
    edited.duration = 30;
    edited.title = QStringLiteral("Film");
    edited.channel = QStringLiteral("7");
    // The editor is loaded with the recording and the name it was stored under.
    editor.load(edited, 1, QStringLiteral("Film_1204_2026_2000_0030QV"));
    QVERIFY(Remote::activate(&editor));
    // The remote button must be enabled for a loaded recording.
    QVERIFY(editor.xpButton3->Enabled());
    QString carried;
    QStringList listed;
    test::whenModal<RScheduler>([&](RScheduler *d) {
        QVERIFY(Remote::activate(d));
        // Title, channel and start date and time are read from the carriers the editor filled.
        carried =
            d->titlename->text() + u'|' + d->channel->text() + u'|' + d->DTPicker1->dateTime().toString(Qt::ISODate);
        typeAndLeave(d->txtpcname, QStringLiteral("PC1"));
        listed = column(d->ListTasks, 0);
        click(d->xpButton3);
    });
    // Pressing the editor's button opens the remote dialog modally and runs the callback.
    editor.xpButton3->accessiblePress();
    QCOMPARE(carried, QStringLiteral("Film|7|2026-12-04T20:00:00"));
    QCOMPARE(listed, QStringList{"Elsewhere"});
    // Unlike the creator, the editor does not quit when the remote dialog closes.
    QCOMPARE(*t.quits, 0); // the program goes on
    QVERIFY(editor.isVisible());
}

void TestRScheduler::screenshot()
{
    // Empty when the variable is unset; the rendering then still runs but nothing is saved.
    const QString folder = qEnvironmentVariable("QVPVR_SHOT_DIR");
    Remote r;
    r.listed->listing = QStringLiteral("DEN,KITCHEN,STUDY,");
    r.listed->versions = {{QStringLiteral("DEN"), QStringLiteral("V 6.1")},
                          {QStringLiteral("KITCHEN"), QStringLiteral("V 6.1")},
                          {QStringLiteral("STUDY"), QStringLiteral("V 5.10")}};
    const auto den = r.pcs.add(QStringLiteral("DEN"));
    // Three recordings on DEN, the first PC of the listing, so the list has rows to show.
    addRecordingTo(den, QStringLiteral("Evening News"), QDateTime(QDate(2026, 12, 4), QTime(19, 0)), 30);
    addRecordingTo(den, QStringLiteral("Film Classics"), QDateTime(QDate(2026, 12, 5), QTime(20, 15)), 110);
    addRecordingTo(den, QStringLiteral("Nature Hour"), QDateTime(QDate(2026, 12, 6), QTime(21, 0)), 60);
    QVERIFY(r.open());
    typeAndLeave(r.d->txtuser, QStringLiteral("ann"));
    typeAndLeave(r.d->txtpassword, QStringLiteral("password"));
    click(r.d->xpButton2);
    // Clicks the first row, DEN, to choose it.
    QTest::mouseClick(r.d->lvServers->viewport(), Qt::LeftButton, {},
                      r.d->lvServers->visualItemRect(r.d->lvServers->topLevelItem(0)).center());
    // Refresh List loads DEN's recordings into the list.
    click(r.d->xpButton4);
    // Selects the second row so the picture shows a selection.
    r.d->ListTasks->setCurrentIndex(r.d->ListTasks->model()->index(1, 0));
    QVERIFY(r.messages().isEmpty());
    // An empty list means no column cuts a text short.
    QCOMPARE(test::cutColumnTexts(r.d.get()), QStringList()); // every list text whole, at scale 1
    if (!folder.isEmpty())
        QVERIFY(r.d->grab().save(QDir(folder).filePath(QStringLiteral("remote-scheduler.png"))));
}

void TestRScheduler::remoteReachesEveryControl()
{
    Remote r;
    QVERIFY(r.open());
    // An empty list means the remote's keys reach every control and none traps the focus.
    QCOMPARE(qvpvr::test::remoteTraps(r.d.get()), QStringList());
}

QTEST_MAIN(TestRScheduler)
#include "tst_rscheduler.moc"
