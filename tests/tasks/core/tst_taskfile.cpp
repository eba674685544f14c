// The task definition file as a person writes it by hand (docs/task-store.md): escapes, line ends,
// comments, keys of later versions, numbers for names, and the files that must be refused with the
// line that is wrong.
#include "error.h"
#include "taskfile.h"

#include <QtTest>

using namespace qvpvr;

namespace {

// A definition file: the header, the task's lines from line 2, [Trigger 1] after them, the
// trigger's lines and the closing line.
QByteArray file(const QByteArray &taskLines, const QByteArray &triggerLines = "Type=Once\n")
{
    return "qvpvr task 1\n" + taskLines + "[Trigger 1]\n" + triggerLines + "end\n";
}

// The example of docs/task-store.md, as the program writes it.
const QByteArray kExample = "qvpvr task 1\n"
                            "Name=News_1204_2026_1830_0060QV\n"
                            "Application=/usr/bin/wintv2k.exe\n"
                            "Parameters= -c12 -ntod -nss -qdef -startr:News_1204_2026_1830_0060QV.mpg -limit:3600\n"
                            "MarkerText=HCW Scheduler PVRFile\n"
                            "AuthorText=DI Dedudariz\n"
                            "Flags=0x00003002\n"
                            "Account=ann\n"
                            "Revision=5b0f7c52-3a07-4f0e-9d44-0c1b0e8f6d1e\n"
                            "\n"
                            "[Trigger 1]\n"
                            "Type=Weekly\n"
                            "DaysOfWeek=Mon Fri\n"
                            "BeginDate=2026-12-04\n"
                            "StartTime=18:30\n"
                            "EndDate=2026-12-31\n"
                            "Duration=61\n"
                            "Flags=3\n"
                            "end\n";

} // namespace

// Each *_data slot fills the table that Qt Test runs its namesake slot on, once per row;
// exampleReads and stationOnlyWhenThereIsOne take no table.
class TestTaskFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exampleReads();
    void read_data();
    void read();
    void refused_data();
    void refused();
    void refusedThoughRead_data();
    void refusedThoughRead();
    void stateFieldOutOfRange_data();
    void stateFieldOutOfRange();
    void writtenValuesReadBack_data();
    void writtenValuesReadBack();
    void stationOnlyWhenThereIsOne();
};

// Reads the example field by field, then writes the task back and demands the very same bytes, so
// the key order, the blank line before the section and the way each value is written are all
// pinned by this one comparison.
void TestTaskFile::exampleReads()
{
    const TaskDefinition task = taskfile::readDefinition(kExample);
    QCOMPARE(task.name, QStringLiteral("News_1204_2026_1830_0060QV"));
    QCOMPARE(task.application, QStringLiteral("/usr/bin/wintv2k.exe"));
    QCOMPARE(task.parameters,
             QStringLiteral(" -c12 -ntod -nss -qdef -startr:News_1204_2026_1830_0060QV.mpg -limit:3600"));
    QCOMPARE(task.markerText, QStringLiteral("HCW Scheduler PVRFile"));
    QCOMPARE(task.authorText, QStringLiteral("DI Dedudariz"));
    QCOMPARE(task.flags, 0x3002u);
    QCOMPARE(task.account, QStringLiteral("ann"));
    QCOMPARE(task.revision, QStringLiteral("5b0f7c52-3a07-4f0e-9d44-0c1b0e8f6d1e"));
    QCOMPARE(task.triggers.count(), 1);
    const Trigger &t = task.triggers.item(1);
    QCOMPARE(t.type, TriggerType::Weekly);
    // DaysOfWeek is a bit mask with Sun as 1 and each later day doubling, as the rows of read_data
    // confirm, so "Mon Fri" reads as 2 | 32 = 34.
    QCOMPARE(t.daysOfWeek, 2 | 32);
    QCOMPARE(t.beginDate, QDate(2026, 12, 4));
    QCOMPARE(t.startTime, QTime(18, 30));
    QCOMPARE(t.endDate, QDate(2026, 12, 31));
    QCOMPARE(t.duration, 61);
    QCOMPARE(t.flags, TriggerFlags::HasEndDate | TriggerFlags::KillAtDurationEnd);
    // What the program writes is what it reads.
    QCOMPARE(taskfile::writeDefinition(task), QByteArray(kExample));
}

// The type and days columns describe trigger 1 only; rows without any trigger put -1 there, which
// read() never looks at, because it checks them only when triggers > 0.
void TestTaskFile::read_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<int>("triggers");
    QTest::addColumn<int>("type"); // of trigger 1
    QTest::addColumn<int>("days"); // of trigger 1

    const QString news = QStringLiteral("News");
    // Four backslashes in the C++ literal are two in the file, and the reader turns that escaped
    // pair into one, so the file's C:\\tv\\rec becomes the value C:\tv\rec.
    QTest::newRow("backslash") << file("Name=News\nParameters=C:\\\\tv\\\\rec\n") << news << "C:\\tv\\rec" << 1
                               << TriggerType::Once << 0;
    // Eight source backslashes are four in the file and two in the value: each escaped pair is
    // undone on its own, with no run-length logic.
    QTest::newRow("two backslashes in a row") << file("Name=a\\\\\\\\b\n") << "a\\\\b" << QString() << 1 << 0 << 0;
    // \x0a puts a line feed inside a value, which the reader keeps rather than ending the line
    // there.
    QTest::newRow("line break as \\x0a") << file("Name=two\\x0alines\n") << "two\nlines" << QString() << 1 << 0 << 0;
    // Hex digits are accepted in either case: \x1B and \x1b give the same character.
    QTest::newRow("upper-case hex digits")
        << file("Name=tab\\x09and\\x1B\n") << "tab\tand\x1b" << QString() << 1 << 0 << 0;
    // An escape that ends right at the line end is still read whole.
    QTest::newRow("escape at the end of the value")
        << file("Name=News\\x7f\n") << "News\x7f" << QString() << 1 << 0 << 0;
    // Values are not trimmed: blanks after the '=' and before the line end belong to the value.
    QTest::newRow("blanks kept around the value")
        << file("Name=News\nParameters=  -c12 -ntod \n") << news << "  -c12 -ntod " << 1 << 0 << 0;
    // Only the first '=' splits key from value, so a=b is the value of Name.
    QTest::newRow("everything after the first = is the value") << file("Name=a=b\nParameters=-x=1\n") << "a=b"
                                                               << "-x=1" << 1 << 0 << 0;
    // Bytes outside ASCII are read as UTF-8 text, without escapes.
    QTest::newRow("UTF-8 as it is") << file("Name=Nachrichten \xc3\xa4\xc3\xb6\n") << QStringLiteral("Nachrichten äö")
                                    << QString() << 1 << 0 << 0;
    const QByteArray crlf = "qvpvr task 1\r\nName=News\r\nParameters= -c12\r\n\r\n[Trigger 1]\r\nType=Weekly\r\n"
                            "DaysOfWeek=Mon Fri\r\nend\r\n";
    // The CR of each CR LF is dropped, so no value ends in CR and the CR LF pair alone counts as a
    // blank line.
    QTest::newRow("CR LF line ends") << crlf << news << " -c12" << 1 << TriggerType::Weekly << 34;
    // A closing "end" without a line feed is still accepted; a file with no section has zero
    // triggers.
    QTest::newRow("no line end after end")
        << QByteArray("qvpvr task 1\nName=News\nend") << news << QString() << 0 << -1 << -1;
    // Lines holding only blanks may follow "end", unlike other text.
    QTest::newRow("blank lines after end")
        << QByteArray("qvpvr task 1\nName=News\nend\n\n  \n") << news << QString() << 0 << -1 << -1;
    // A comment may follow "end", and the text is still accepted.
    QTest::newRow("a comment after end") << QByteArray("qvpvr task 1\nName=News\n[Trigger 1]\nType=Once\nend\n# by hand\n\n")
                                         << news << QString() << 1 << TriggerType::Once << 0;
    // Lines starting with # are skipped anywhere, even before the header; "#DaysOfWeek=Sun" is
    // such a comment, so only Sat (64) is read.
    QTest::newRow("comment and blank lines")
        << QByteArray("# written by hand\n\nqvpvr task 1\n# the news\nName=News\n\n[Trigger 1]\n# weekly\n"
                      "Type=Weekly\n#DaysOfWeek=Sun\nDaysOfWeek=Sat\nend\n")
        << news << QString() << 1 << TriggerType::Weekly << 64;
    // Keys the reader does not know are skipped in the task part and in a trigger section alike.
    QTest::newRow("unknown keys passed over")
        << file("Name=News\nColour=red\nParameters= -c1\nWakeToRun=1\n", "Type=Daily\nRandomDelay=PT5M\n") << news
        << " -c1" << 1 << TriggerType::Daily << 0;
    // The value of an unknown key is not unescaped, so the \t that refused_data refuses in a Name
    // goes unnoticed here.
    QTest::newRow("unknown key with a bad escape passed over")
        << file("Name=News\nNote=C:\\tv\n") << news << QString() << 1 << 0 << 0;
    // Type takes the numbers 0, 1 and 2 as well as the names Once, Daily and Weekly.
    QTest::newRow("Type 0") << file("Name=News\n", "Type=0\n") << news << QString() << 1 << TriggerType::Once << 0;
    QTest::newRow("Type 1") << file("Name=News\n", "Type=1\n") << news << QString() << 1 << TriggerType::Daily << 0;
    QTest::newRow("Type 2") << file("Name=News\n", "Type=2\n") << news << QString() << 1 << TriggerType::Weekly << 0;
    // Type names are compared without regard to case.
    QTest::newRow("Type name in other case")
        << file("Name=News\n", "Type=dAILY\n") << news << QString() << 1 << TriggerType::Daily << 0;
    QTest::newRow("DaysOfWeek as a number")
        << file("Name=News\n", "Type=2\nDaysOfWeek=34\n") << news << QString() << 1 << TriggerType::Weekly << 34;
    // 127 sets all seven day bits, Sun (1) through Sat (64).
    QTest::newRow("DaysOfWeek, every day")
        << file("Name=News\n", "Type=2\nDaysOfWeek=127\n") << news << QString() << 1 << TriggerType::Weekly << 127;
    // Numbers may be written in hex: 0x41 = 65 = Sun (1) | Sat (64).
    QTest::newRow("DaysOfWeek in hexadecimal")
        << file("Name=News\n", "Type=2\nDaysOfWeek=0x41\n") << news << QString() << 1 << TriggerType::Weekly << 65;
    QTest::newRow("day names") << file("Name=News\n", "Type=Weekly\nDaysOfWeek=Sun Mon Tue Wed Thu Fri Sat\n") << news
                               << QString() << 1 << TriggerType::Weekly << 127;
    // Day names ignore case, and any run of blanks separates them: sat (64) + SUN (1) = 65.
    QTest::newRow("day names in any case, blanks between")
        << file("Name=News\n", "Type=Weekly\nDaysOfWeek= sat  SUN \n") << news << QString() << 1 << TriggerType::Weekly
        << 65;
    // An empty DaysOfWeek reads as no days, not as an error.
    QTest::newRow("no days") << file("Name=News\n", "Type=Weekly\nDaysOfWeek=\n") << news << QString() << 1
                             << TriggerType::Weekly << 0;
    // Only the count and trigger 1 are checked; trigger 2 counts toward the 2.
    QTest::newRow("two triggers") << QByteArray("qvpvr task 1\nName=News\n[Trigger 1]\nType=Once\n[Trigger 2]\n"
                                                "Type=Daily\nend\n")
                                  << news << QString() << 2 << TriggerType::Once << 0;
}

// Any refusal fails the row with the reader's own message instead of leaving the exception to Qt
// Test.
void TestTaskFile::read()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(QString, parameters);
    QFETCH(int, triggers);
    QFETCH(int, type);
    QFETCH(int, days);

    TaskDefinition task;
    try {
        task = taskfile::readDefinition(text);
    } catch (const PlatformError &e) {
        QFAIL(qPrintable(QStringLiteral("refused: ") + e.message()));
    }
    QCOMPARE(task.name, name);
    QCOMPARE(task.parameters, parameters);
    QCOMPARE(task.triggers.count(), triggers);
    if (triggers > 0) {
        QCOMPARE(task.triggers.item(1).type, type);
        QCOMPARE(task.triggers.item(1).daysOfWeek, days);
    }
}

// The reported line counts the header as 1 and counts blank and comment lines as well, CR LF or
// not.
void TestTaskFile::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // the start of the message

    // Every malformed escape gets this one message.
    const QString badEscape = QStringLiteral("a backslash must be followed by \\ or xHH");
    QTest::newRow("backslash before another letter") << file("Name=C:\\tv\n") << "line 2: " + badEscape;
    // A backslash directly before the line end has nothing to escape.
    QTest::newRow("backslash at the end") << file("Name=News\nParameters=-c12\\\n") << "line 3: " + badEscape;
    // \x needs two hex digits; one digit followed by the line end is refused.
    QTest::newRow("\\x with one hex digit") << file("Name=News\\x4\n") << "line 2: " + badEscape;
    QTest::newRow("\\x with no hex digits") << file("Name=News\nApplication=/bin/\\xzz\n") << "line 3: " + badEscape;
    // Escapes are checked in Account too, not only in Name and Parameters.
    QTest::newRow("bad escape in Account") << file("Name=News\nAccount=\\u\n") << "line 3: " + badEscape;
    QTest::newRow("bad escape, CR LF line ends")
        << QByteArray("qvpvr task 1\r\n\r\nName=\\q\r\nend\r\n") << "line 3: " + badEscape;
    // Once "end" is read, only blank or comment lines may follow.
    QTest::newRow("text after end") << QByteArray("qvpvr task 1\nName=News\nend\nName=Other\n")
                                    << "line 4: text after the closing \"end\" line";
    QTest::newRow("text after end, CR LF")
        << QByteArray("qvpvr task 1\r\nName=News\r\nend\r\n\r\nx\r\n") << "line 5: text after the closing \"end\" line";
    // A missing "end" is noticed only when the text runs out, so the message names no line.
    QTest::newRow("no end") << QByteArray("qvpvr task 1\nName=News\n[Trigger 1]\nType=Once\n")
                            << "the file is cut short (no closing \"end\" line)";
    // A last line cut off before its '=' is refused as malformed before the missing "end" is
    // noticed.
    QTest::newRow("no end, cut in a line")
        << QByteArray("qvpvr task 1\nName=News\nDur") << "line 3: expected Key=value";
    QTest::newRow("empty") << QByteArray() << "the file is empty";
    // A text holding only comments and blank lines counts as empty.
    QTest::newRow("comments only") << QByteArray("# nothing\n\n") << "the file is empty";
    QTest::newRow("another header") << QByteArray("\nqvpvr task 2\nName=News\nend\n")
                                    << "line 2: the file does not begin with \"qvpvr task 1\"";
    // A state file has its own header, which readDefinition refuses.
    QTest::newRow("a state file") << QByteArray("qvpvr task state 1\nend\n")
                                  << "line 1: the file does not begin with \"qvpvr task 1\"";
    // Name is checked only after the whole text is read, so the message names no line; an empty
    // Name counts as none.
    QTest::newRow("no Name") << file("Application=/bin/true\n") << "the task has no Name";
    QTest::newRow("empty Name") << file("Name=\n") << "the task has no Name";
    QTest::newRow("line without =") << file("Name=News\nParameters\n") << "line 3: expected Key=value";
    QTest::newRow("section without ]") << QByteArray("qvpvr task 1\nName=News\n[Trigger 1\nend\n")
                                       << "line 3: a section header must end with ']'";
    // Trigger sections must be numbered from 1 with no gap, each one the next number.
    QTest::newRow("triggers counted from 1")
        << QByteArray("qvpvr task 1\nName=News\n[Trigger 2]\nend\n") << "line 3: expected the section [Trigger 1]";
    QTest::newRow("triggers without a gap") << QByteArray("qvpvr task 1\nName=News\n[Trigger 1]\n[Trigger 3]\nend\n")
                                            << "line 4: expected the section [Trigger 2]";
    // A Type that is no known name must be a number; an unknown number, by contrast, is read (see
    // refusedThoughRead).
    QTest::newRow("Type neither name nor number")
        << file("Name=News\n", "Type=Monthly\n") << "line 4: Type must be a number";
    QTest::newRow("unknown day") << file("Name=News\n", "Type=Weekly\nDaysOfWeek=Mon Fry\n")
                                 << "line 5: unknown day \"Fry\"";
    // Commas do not separate days, so the whole token is named as the unknown day.
    QTest::newRow("days separated by commas")
        << file("Name=News\n", "Type=Weekly\nDaysOfWeek=Mon,Fri\n") << "line 5: unknown day \"Mon,Fri\"";
    // 128 is the bit after Saturday's 64, beyond the seven days.
    QTest::newRow("DaysOfWeek beyond Saturday")
        << file("Name=News\n", "Type=Weekly\nDaysOfWeek=128\n") << "line 5: DaysOfWeek must be a number from 0 to 127";
    QTest::newRow("Duration not a number")
        << file("Name=News\n", "Duration=sixty\n") << "line 4: Duration must be a number";
    QTest::newRow("Flags not a number") << file("Name=News\nFlags=0xZZ\n") << "line 3: Flags must be a number";
    // Dates must be ISO yyyy-mm-dd.
    QTest::newRow("date not yyyy-mm-dd") << file("Name=News\n", "BeginDate=04.12.2026\n")
                                         << "line 4: BeginDate must be a date written yyyy-mm-dd";
    QTest::newRow("time not HH:mm") << file("Name=News\n", "StartTime=6:30 PM\n")
                                    << "line 4: StartTime must be a time written HH:mm";
    // A UTF-8 byte alone is no character: it would read as a replacement character.
    QTest::newRow("\\x80 in a name") << file("Name=News\\x80\n") << "line 2: \\x80 is no character";
    // The message writes the hex digits in lower case, whatever case the file used.
    QTest::newRow("\\xff in the parameters")
        << file("Name=News\nParameters=-c\\xFF\n") << "line 3: \\xff is no character";
}

// If the reader returns a task, the row fails naming what it read; the message only has to begin
// with the expected text, and the whole message is shown on a mismatch.
void TestTaskFile::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);

    try {
        const TaskDefinition task = taskfile::readDefinition(text);
        QFAIL(qPrintable(QStringLiteral("read, with the name \"%1\"").arg(task.name)));
    } catch (const PlatformError &e) {
        QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
    }
}

void TestTaskFile::refusedThoughRead_data()
{
    // Read whole, yet never run: the task keeps its row with what it says, and why.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    // A task with no trigger is read, yet refusal() names why it never runs.
    QTest::newRow("no trigger") << QByteArray("qvpvr task 1\nName=News\nApplication=/bin/true\nend\n")
                                << "it has no trigger, so it never runs";
    QTest::newRow("Type 3") << file("Name=News\n", "Type=3\n")
                            << "trigger 1 has the unknown Type 3 (Once, Daily or Weekly), so it never runs";
    // The reason names the trigger with the unknown Type, here the second one, while trigger 1 is
    // fine.
    QTest::newRow("Type 65535 in trigger 2")
        << QByteArray("qvpvr task 1\nName=News\n[Trigger 1]\nType=Daily\n[Trigger 2]\nType=65535\nend\n")
        << "trigger 2 has the unknown Type 65535 (Once, Daily or Weekly), so it never runs";
    // A task that can run has an empty reason.
    QTest::newRow("a good one") << kExample << QString();
}

// readDefinition must not throw here: the task is kept, and refusal() gives the reason; the name
// check shows that the task was read and not left empty.
void TestTaskFile::refusedThoughRead()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    const TaskDefinition task = taskfile::readDefinition(text);
    QCOMPARE(task.name.left(4), QStringLiteral("News"));
    QCOMPARE(taskfile::refusal(task), why);
}

void TestTaskFile::stateFieldOutOfRange_data()
{
    // An exit code out of range is left out, with its line; the rest of the state stays, so that
    // a run that was handled is never started again.
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<QString>("read"); // the exit code read, empty when none
    QTest::addColumn<QString>("refused");
    // The accepted range is that of a signed 32-bit int, both ends included.
    QTest::newRow("zero") << QByteArray("0") << QStringLiteral("0") << QString();
    QTest::newRow("-1") << QByteArray("-1") << QStringLiteral("-1") << QString();
    QTest::newRow("largest") << QByteArray("2147483647") << QStringLiteral("2147483647") << QString();
    QTest::newRow("smallest") << QByteArray("-2147483648") << QStringLiteral("-2147483648") << QString();
    // One past the largest int is refused.
    QTest::newRow("2^31") << QByteArray("2147483648") << QString()
                          << "line 5: ExitCode must be a number from -2147483648 to 2147483647";
    // A hex value above the largest int is refused rather than wrapped into a negative number.
    QTest::newRow("0xC0000005") << QByteArray("0xC0000005") << QString()
                                << "line 5: ExitCode must be a number from -2147483648 to 2147483647";
    QTest::newRow("not a number") << QByteArray("x") << QString()
                                  << "line 5: ExitCode must be a number from -2147483648 to 2147483647";
}

void TestTaskFile::stateFieldOutOfRange()
{
    QFETCH(QByteArray, exitCode);
    QFETCH(QString, read);
    QFETCH(QString, refused);
    const QByteArray text = "qvpvr task state 1\nRevision=r1\nStatus=0x00041300\nLastRun=2026-12-04T18:30:00\nExitCode="
                            + exitCode + "\nLastDue=2026-12-04T17:30:00Z\nend\n";
    const TaskState state = taskfile::readState(text);
    // exitCode is optional, empty when refused.
    QCOMPARE(state.exitCode ? QString::number(*state.exitCode) : QString(), read);
    // state.refused gathers one entry per field that was left out, joined here with '|'.
    QCOMPARE(state.refused.join(u'|'), refused);
    QCOMPARE(state.revision, QStringLiteral("r1"));
    QCOMPARE(state.status, TaskStatus::Ready);
    // The trailing Z makes LastDue a UTC time.
    QCOMPARE(state.lastDue, QDateTime(QDate(2026, 12, 4), QTime(17, 30), Qt::UTC));
}

void TestTaskFile::writtenValuesReadBack_data()
{
    QTest::addColumn<QString>("value");

    // The loop starts at 1, so NUL is not among the control characters tried.
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("every control character") << controls + QChar(0x7f);
    // Sequences that look like escapes must be escaped themselves when written, or they would be
    // decoded on reading.
    QTest::newRow("backslashes and escape look-alikes") << QStringLiteral("\\ \\\\ \\x0a \\x \\");
    QTest::newRow("blanks at both ends") << QStringLiteral("  -c12  ");
    QTest::newRow("CR LF inside") << QStringLiteral("one\r\ntwo\r\n");
    // A value holding a line "end" must not close the file early when read back.
    QTest::newRow("a line that looks like the end") << QStringLiteral("\nend\n");
    QTest::newRow("non-ASCII") << QStringLiteral("Nachrichten äö – 日本");
}

// Puts the value into every text field of one task, writes it, checks that each value took a
// single line and reads it back unchanged.
void TestTaskFile::writtenValuesReadBack()
{
    QFETCH(QString, value);

    TaskDefinition task;
    task.name = QStringLiteral("N") + value;
    task.application = value;
    task.parameters = value;
    task.markerText = value;
    task.authorText = value;
    task.account = value;
    // create() returns the new trigger, so only its begin date is set, and the rest keep their
    // defaults.
    task.triggers.create().beginDate = QDate(2026, 12, 4);
    const QByteArray text = taskfile::writeDefinition(task);
    QCOMPARE(text.count('\n'), 19); // one line a field: nothing the value holds breaks one
    const TaskDefinition back = taskfile::readDefinition(text);
    QCOMPARE(back.name, task.name);
    QCOMPARE(back.application, value);
    QCOMPARE(back.parameters, value);
    QCOMPARE(back.markerText, value);
    QCOMPARE(back.authorText, value);
    QCOMPARE(back.account, value);
    // Comparing the whole definition also covers the trigger and the other fields not compared
    // above.
    QVERIFY(back == task);
}

// An empty station leaves the Station key out of the text; a set one is written on a line of its
// own and reads back equal.
void TestTaskFile::stationOnlyWhenThereIsOne()
{
    TaskDefinition task;
    task.name = QStringLiteral("News");
    task.triggers.create().beginDate = QDate(2026, 12, 4);
    // A task without one is written as before the key existed.
    QVERIFY(!taskfile::writeDefinition(task).contains("Station"));
    // Without the key the station reads back as an empty string.
    QCOMPARE(taskfile::readDefinition(taskfile::writeDefinition(task)).station, QString());
    task.station = QStringLiteral("Svideo/Composite");
    const QByteArray text = taskfile::writeDefinition(task);
    // The line feed before the key shows that it begins a line, not that it sits inside some other
    // value.
    QVERIFY(text.contains("\nStation=Svideo/Composite\n"));
    QVERIFY(taskfile::readDefinition(text) == task);
}

QTEST_GUILESS_MAIN(TestTaskFile)
#include "tst_taskfile.moc"
