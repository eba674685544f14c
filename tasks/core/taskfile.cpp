/*
 * Converts a task definition and a task state to line-based Key=value text and back. The writers
 * put out a header line, then fields whose values appendEscaped keeps on one line, then one
 * numbered [Trigger n] section per trigger, then a closing end line. The readers pass the text to
 * walk, which checks the header and the end line, skips blank and comment lines, and hands each
 * section header and field to a visitor. The value readers (unescape, readInteger, readDate,
 * readDays, readType) convert values and throw PlatformError naming the line. refusal looks at a
 * definition that was read whole for triggers that can never run.
 */
#include "taskfile.h"

#include "error.h"

#include <array>
#include <cstring>
#include <limits>

namespace qvpvr::taskfile {

namespace {

// The first line that counts in each kind of file; walk compares it exactly after trimming, so a
// state file is not taken for a definition, or the other way round.
const QByteArray kDefinitionHeader = "qvpvr task 1";
const QByteArray kStateHeader = "qvpvr task state 1";
// A last line that a save always writes: without it the file was cut short.
const QByteArray kEndLine = "end";

// Bit i of a days mask is kDayNames[i]: Sun is bit 0 (1) and Sat is bit 6 (64), so a full week is
// 127, the largest number readDays accepts.
const std::array<const char *, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// A trigger type is an index into this list; writeDefinition writes the name for 0 to 2 and the
// plain number for any other value, and readType reads either form back.
const std::array<const char *, 3> kTypeNames = {"Once", "Daily", "Weekly"};

// Where c first stands in text, or -1: memchr, without the generic search of a view.
qsizetype find(QByteArrayView text, char c)
{
    // memchr is not called on an empty view, whose data pointer may be null.
    const void *at = text.isEmpty() ? nullptr : std::memchr(text.data(), c, size_t(text.size()));
    // The offset from the start of the view: 3 for '=' in "Abc=1".
    return at ? static_cast<const char *>(at) - text.data() : -1;
}

// Values are kept on one line: a backslash and the control characters are written as escapes,
// everything else (leading blanks of a parameter line included) stays as it is.
void appendEscaped(QByteArray &out, const QString &value)
{
    // Escaping works on UTF-8 bytes; every byte of a multibyte character is 0x80 or above and
    // passes unchanged.
    const QByteArray utf8 = value.toUtf8();
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u == 0x7f) {
            // A control byte becomes \x and two lowercase hex digits: a tab (0x09) is written
            // \x09, a newline \x0a, DEL \x7f.
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        } else {
            out += c;
        }
    }
}

// Either letter case is accepted, so a hand-written \x0A reads the same as \x0a.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void fail(int line, const QString &what)
{
    throw PlatformError(QStringLiteral("line %1: %2").arg(line).arg(what));
}

QString unescape(QByteArrayView raw, int line)
{
    // With no backslash in the value, the UTF-8 is decoded directly and nothing is copied.
    if (find(raw, '\\') < 0)
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    // Escapes are read left to right: in "a\x09b" the backslash at i=1 with "x09" after it gives
    // byte 9, and i += 3 plus the loop's ++i move on to 'b' at 5.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out += c;
        } else if (i + 1 < raw.size() && raw[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < raw.size() && raw[i + 1] == 'x' && hexDigit(raw[i + 2]) >= 0
                   && hexDigit(raw[i + 3]) >= 0) {
            const int byte = hexDigit(raw[i + 2]) * 16 + hexDigit(raw[i + 3]);
            // A byte of a UTF-8 sequence alone is no character: the writer escapes control
            // characters only, and everything else is written as it is.
            if (byte >= 0x80)
                fail(line, QStringLiteral("\\x%1 is no character: only control characters are escaped")
                               .arg(byte, 2, 16, QChar(u'0')));
            out += char(byte);
            i += 3;
        } else {
            // Covers a trailing lone backslash, \x with fewer than two hex digits after it, and
            // any other letter after the backslash.
            fail(line, QStringLiteral("a backslash must be followed by \\ or xHH"));
        }
    }
    // Decoding waits until every byte is collected, so the bytes of a multibyte character that
    // were copied one by one are joined again.
    return QString::fromUtf8(out);
}

void appendField(QByteArray &out, const char *key, const QString &value)
{
    out += key;
    out += '=';
    appendEscaped(out, value);
    out += '\n';
}

// The value is written without escaping; this form takes values this file formats itself: numbers,
// dates, times and day names.
void appendField(QByteArray &out, const char *key, const QByteArray &value)
{
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

QByteArray hex32(quint32 value)
{
    // Always eight hex digits after 0x: 255 gives "0x000000ff", which readInteger reads back as
    // base 16.
    return "0x" + QByteArray::number(value, 16).rightJustified(8, '0');
}

// One "Key=value" line, or a "[Section]" header, handed to the reader of a file kind.
struct Entry
{
    int line = 0;          // 1-based
    // The name inside the brackets of the last header seen; it is empty before the first header.
    QByteArrayView section;
    // Empty for a section header entry; readDefinition tells headers from fields by this.
    QByteArrayView key;
    QByteArrayView value;  // raw, escapes not yet resolved
};

// Walks the lines of a file of the given kind; comment ('#') and blank lines are skipped.
// Walks the lines of a file of the given kind; comment ('#') and blank lines are skipped.
template<typename Visit>
void walk(const QByteArray &text, const QByteArray &header, Visit &&visit)
{
    // Lines are counted from 1 and include skipped ones, so error line numbers match what an
    // editor shows.
    int lineNo = 0;
    bool sawHeader = false;
    bool sawEnd = false;
    QByteArrayView section;
    const QByteArrayView all(text);
    qsizetype pos = 0;
    while (pos < all.size()) {
        // The search covers only the rest of the text, so the offset is relative to pos; a last
        // line without a newline runs to the end of the text.
        qsizetype lf = find(all.sliced(pos), '\n');
        lf = lf < 0 ? all.size() : pos + lf;
        QByteArrayView line = all.sliced(pos, lf - pos);
        pos = lf + 1;
        ++lineNo;
        // A CRLF line ending reads the same as LF.
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArrayView trimmedLine = line.trimmed();
        // Once end is seen, only blank and comment lines may follow, so text added after a
        // complete save is refused.
        if (sawEnd) {
            if (!trimmedLine.isEmpty() && !line.startsWith('#'))
                fail(lineNo, QStringLiteral("text after the closing \"end\" line"));
            continue;
        }
        // A comment needs '#' in the very first column: the line is not trimmed here, so "  #x" is
        // read as a field.
        if (trimmedLine.isEmpty() || line.startsWith('#'))
            continue;
        if (!sawHeader) {
            // Blank lines and comments may come before the header, and blanks around it are
            // allowed because the trimmed line is compared.
            if (trimmedLine != header)
                fail(lineNo, QStringLiteral("the file does not begin with \"%1\"").arg(QString::fromLatin1(header)));
            sawHeader = true;
            continue;
        }
        // This is checked before sections and fields, so a line reading just "end" always closes
        // the file.
        if (trimmedLine == kEndLine) {
            sawEnd = true;
            continue;
        }
        // The untrimmed line is tested, so a header must start in the first column; blanks before
        // the closing bracket are allowed.
        if (line.startsWith('[')) {
            if (!trimmedLine.endsWith(']'))
                fail(lineNo, QStringLiteral("a section header must end with ']'"));
            // "[ Trigger 2 ]" gives the section "Trigger 2". The header itself is also passed to
            // visit, so a section with no fields is still seen.
            section = trimmedLine.sliced(1, trimmedLine.size() - 2).trimmed();
            visit(Entry{lineNo, section, {}, {}});
            continue;
        }
        // The first '=' splits the line: "A=b=c" gives key A and value "b=c". When eq is at most
        // 0, either there is no '=' or the line starts with one.
        const qsizetype eq = find(line, '=');
        if (eq <= 0)
            fail(lineNo, QStringLiteral("expected Key=value"));
        // The value is not trimmed, so leading blanks of a Parameters line survive; each reader
        // trims where it needs to.
        visit(Entry{lineNo, section, line.first(eq).trimmed(), line.sliced(eq + 1)});
    }
    // This check comes first, so a file of only blanks and comments is reported as empty rather
    // than cut short.
    if (!sawHeader)
        throw PlatformError(QStringLiteral("the file is empty"));
    if (!sawEnd)
        throw PlatformError(QStringLiteral("the file is cut short (no closing \"end\" line)"));
}

qint64 readInteger(const Entry &e, qint64 min, qint64 max)
{
    const QByteArrayView t = e.value.trimmed();
    bool ok = false;
    // A 0x or 0X prefix selects base 16, otherwise base 10: "0x000000ff" gives 255. A bare "0x" or
    // an empty value leaves ok false.
    const qint64 v = t.startsWith("0x") || t.startsWith("0X") ? t.sliced(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    // Both bounds are inclusive; a value out of range and an unreadable one give the same message,
    // worded with the key as written in the file.
    if (!ok || v < min || v > max)
        fail(e.line, QStringLiteral("%1 must be a number from %2 to %3").arg(QString::fromLatin1(e.key)).arg(min).arg(max));
    return v;
}

// The digits of text from..from+count as a number, or -1.
int digits(QByteArrayView text, qsizetype from, qsizetype count)
{
    // Callers check the length first, so at() stays in range, and at most four digits are read, so
    // n cannot overflow.
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

QDate readDate(const Entry &e)
{
    const QByteArrayView t = e.value.trimmed();
    // An empty value means no date, which is an invalid QDate; writeDefinition writes an empty
    // value for such a date.
    if (t.isEmpty())
        return QDate();
    // The form every writer uses, read by hand: the date parser of QDate costs more than the rest of
    // a task file.
    if (t.size() == 10 && t.at(4) == '-' && t.at(7) == '-') {
        const int y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
        // A form that matches the layout but not the calendar (month 13, say) is not returned
        // here; it falls through to the general parser, which refuses it as well.
        if (y >= 0 && m >= 0 && d >= 0 && QDate::isValid(y, m, d))
            return QDate(y, m, d);
    }
    // Other ISO forms that Qt accepts, such as surrounding blanks inside the value, reach this
    // path; only what neither path reads fails.
    const QDate d = QDate::fromString(QString::fromLatin1(t), Qt::ISODate);
    if (!d.isValid())
        fail(e.line, QStringLiteral("%1 must be a date written yyyy-mm-dd").arg(QString::fromLatin1(e.key)));
    return d;
}

int readType(const Entry &e)
{
    const QByteArrayView t = e.value.trimmed();
    // A name in any letter case gives its index: "daily" gives 1.
    for (int i = 0; i < int(kTypeNames.size()); ++i)
        if (t.compare(kTypeNames[i], Qt::CaseInsensitive) == 0)
            return i;
    // Numbers from 0 to 65535 are kept as they are, so a type unknown here survives a read and a
    // write; refusal reports it.
    return int(readInteger(e, 0, 0xffff));
}

int readDays(const Entry &e)
{
    const QByteArrayView t = e.value.trimmed();
    if (t.isEmpty())
        return 0;
    // A value that starts with a digit is a whole mask: 10 is Mon and Wed.
    if (t.front() >= '0' && t.front() <= '9')
        return int(readInteger(e, 0, 127));
    int mask = 0;
    // Otherwise it is names separated by blanks: "Mon Wed" gives 2|8 = 10. Runs of blanks leave
    // empty words, which are skipped, and a repeated name changes nothing.
    for (const QByteArray &word : t.toByteArray().split(' ')) {
        if (word.isEmpty())
            continue;
        int bit = -1;
        for (int i = 0; i < int(kDayNames.size()); ++i)
            if (word.compare(kDayNames[i], Qt::CaseInsensitive) == 0)
                bit = i;
        if (bit < 0)
            fail(e.line, QStringLiteral("unknown day \"%1\" (Sun Mon Tue Wed Thu Fri Sat)").arg(QString::fromUtf8(word)));
        mask |= 1 << bit;
    }
    return mask;
}

} // namespace

QByteArray writeDefinition(const TaskDefinition &task)
{
    QByteArray out;
    // Room for a typical file, so the appends seldom reallocate.
    out.reserve(512);
    out += kDefinitionHeader + "\n";
    appendField(out, "Name", task.name);
    appendField(out, "Application", task.application);
    appendField(out, "Parameters", task.parameters);
    appendField(out, "MarkerText", task.markerText);
    appendField(out, "AuthorText", task.authorText);
    // Written as hex so that single bits stay readable.
    appendField(out, "Flags", hex32(task.flags));
    appendField(out, "Account", task.account);
    appendField(out, "Revision", task.revision);
    if (!task.station.isEmpty()) // files of tasks that never had one stay as they were
        appendField(out, "Station", task.station);
    // Sections are numbered from 1 in list order, which is just what readDefinition demands when
    // reading.
    for (int i = 1; i <= task.triggers.count(); ++i) {
        const Trigger &t = task.triggers.item(i);
        // The blank line before each section is only for a human reader; walk skips it.
        out += "\n[Trigger " + QByteArray::number(i) + "]\n";
        appendField(out, "Type", t.type >= 0 && t.type < int(kTypeNames.size()) ? QByteArray(kTypeNames[t.type])
                                                                                 : QByteArray::number(t.type));
        QByteArray days;
        // Day names come in the order Sun to Sat. A mask of 0 writes an empty value, which
        // readDays reads back as 0.
        for (int bit = 0; bit < 7; ++bit)
            if (t.daysOfWeek & (1 << bit))
                days += (days.isEmpty() ? "" : " ") + QByteArray(kDayNames[bit]);
        appendField(out, "DaysOfWeek", days);
        // An invalid date formats to an empty string, which readDate reads back as no date.
        appendField(out, "BeginDate", t.beginDate.toString(Qt::ISODate).toLatin1());
        // Seconds are not written; StartTime reads back hours and minutes only.
        appendField(out, "StartTime", t.startTime.toString(QStringLiteral("HH:mm")).toLatin1());
        appendField(out, "EndDate", t.endDate.toString(Qt::ISODate).toLatin1());
        appendField(out, "Duration", QByteArray::number(t.duration));
        appendField(out, "Flags", QByteArray::number(t.flags));
    }
    // The end line is written last, so a file cut short anywhere before it is refused by walk.
    out += kEndLine + "\n";
    return out;
}

TaskDefinition readDefinition(const QByteArray &text)
{
    TaskDefinition task;
    bool hasName = false;
    // This stays null until the first section. After a section, every key is read as a trigger
    // key, and task keys there are passed over.
    Trigger *trigger = nullptr;
    walk(text, kDefinitionHeader, [&](const Entry &e) {
        if (e.key.isEmpty()) {
            bool ok = false;
            const QByteArrayView s = e.section;
            // "Trigger 3" gives 3; any other section name leaves ok false. Requiring count()+1
            // forces sections 1, 2, 3 in order, with no gaps or repeats.
            const int n = s.startsWith("Trigger ") ? s.sliced(8).trimmed().toInt(&ok) : 0;
            if (!ok || n != task.triggers.count() + 1)
                fail(e.line, QStringLiteral("expected the section [Trigger %1]").arg(task.triggers.count() + 1));
            trigger = &task.triggers.create();
            return;
        }
        if (!trigger) {
            if (e.key == "Name") {
                task.name = unescape(e.value, e.line);
                hasName = true;
            } else if (e.key == "Application") {
                task.application = unescape(e.value, e.line);
            } else if (e.key == "Parameters") {
                task.parameters = unescape(e.value, e.line);
            } else if (e.key == "MarkerText") {
                task.markerText = unescape(e.value, e.line);
            } else if (e.key == "AuthorText") {
                task.authorText = unescape(e.value, e.line);
            } else if (e.key == "Flags") {
                task.flags = quint32(readInteger(e, 0, 0xffffffffLL));
            } else if (e.key == "Account") {
                task.account = unescape(e.value, e.line);
            } else if (e.key == "Revision") {
                // The revision is trimmed, so blanks added by hand do not change it.
                task.revision = unescape(e.value, e.line).trimmed();
            } else if (e.key == "Station") {
                task.station = unescape(e.value, e.line);
            }
            return; // keys of later versions are passed over
        }
        if (e.key == "Type") {
            trigger->type = readType(e);
        } else if (e.key == "DaysOfWeek") {
            trigger->daysOfWeek = readDays(e);
        } else if (e.key == "BeginDate") {
            trigger->beginDate = readDate(e);
        } else if (e.key == "StartTime") {
            // The usual forms are read by hand: "7:05" has its colon at 1, giving h=7, and a size
            // of 4 = 1+3 gives m=5. "07:5" fails the size test and falls to the H:mm parser, which
            // refuses it too.
            const QByteArrayView text = e.value.trimmed();
            const qsizetype colon = text.indexOf(':');
            const int h = colon == 1 || colon == 2 ? digits(text, 0, colon) : -1;
            const int m = h >= 0 && text.size() == colon + 3 ? digits(text, colon + 1, 2) : -1;
            const QTime t = m >= 0 && QTime::isValid(h, m, 0) ? QTime(h, m)
                                                             : QTime::fromString(QString::fromLatin1(text), QStringLiteral("H:mm"));
            // An empty value gives an invalid time and no error.
            if (!text.isEmpty() && !t.isValid())
                fail(e.line, QStringLiteral("StartTime must be a time written HH:mm"));
            trigger->startTime = t;
        } else if (e.key == "EndDate") {
            trigger->endDate = readDate(e);
        } else if (e.key == "Duration") {
            trigger->duration = int(readInteger(e, 0, 0x7fffffff));
        } else if (e.key == "Flags") {
            trigger->flags = int(readInteger(e, 0, 0x7fffffff));
        }
    });
    // A Name line with an empty value fails just like a missing one.
    if (!hasName || task.name.isEmpty())
        throw PlatformError(QStringLiteral("the task has no Name"));
    return task;
}

QString refusal(const TaskDefinition &task)
{
    // Only the first reason is returned; triggers are numbered as in the file.
    if (task.triggers.count() == 0)
        return QStringLiteral("it has no trigger, so it never runs");
    for (int i = 1; i <= task.triggers.count(); ++i) {
        const int type = task.triggers.item(i).type;
        if (type < 0 || type >= int(kTypeNames.size()))
            return QStringLiteral("trigger %1 has the unknown Type %2 (Once, Daily or Weekly), so it never runs")
                .arg(i)
                .arg(type);
    }
    return QString();
}

static QByteArray utcText(const QDateTime &t)
{
    // A valid time is turned to UTC, so its ISO text ends in Z; an invalid one gives an empty
    // value, which readUtc reads back as an invalid QDateTime.
    return t.isValid() ? t.toUTC().toString(Qt::ISODate).toLatin1() : QByteArray();
}

static QDateTime readUtc(const Entry &e)
{
    const QByteArrayView t = e.value.trimmed();
    const QDateTime value = t.isEmpty() ? QDateTime() : QDateTime::fromString(QString::fromLatin1(t), Qt::ISODate);
    if (!t.isEmpty() && !value.isValid())
        fail(e.line, QStringLiteral("%1 must be a date and time written yyyy-mm-ddThh:mm:ssZ").arg(QString::fromLatin1(e.key)));
    return value;
}

QByteArray writeState(const TaskState &state)
{
    QByteArray out;
    out += kStateHeader + "\n";
    appendField(out, "Revision", state.revision);
    appendField(out, "Status", hex32(state.status));
    appendField(out, "LastRun", state.lastRun.isValid() ? state.lastRun.toString(Qt::ISODate).toLatin1() : QByteArray());
    // An empty value stands for no exit code; readState then leaves the optional empty.
    appendField(out, "ExitCode", state.exitCode ? QByteArray::number(*state.exitCode) : QByteArray());
    appendField(out, "LastError", state.lastError);
    appendField(out, "LastDue", utcText(state.lastDue));
    // The run fields are written only while a process id is set; when they are absent, readState
    // keeps their defaults.
    if (state.runPid > 0) {
        appendField(out, "RunPid", QByteArray::number(state.runPid));
        appendField(out, "RunProcess", state.runProcess);
        appendField(out, "RunEnd", utcText(state.runEnd));
    }
    out += kEndLine + "\n";
    return out;
}

TaskState readState(const QByteArray &text)
{
    TaskState state;
    // Keys may come in any order, an unknown key is passed over, and a repeated key keeps its last
    // value.
    walk(text, kStateHeader, [&](const Entry &e) {
        if (e.key == "Revision") {
            state.revision = unescape(e.value, e.line).trimmed();
        } else if (e.key == "Status") {
            state.status = quint32(readInteger(e, 0, 0xffffffffLL));
        } else if (e.key == "LastRun") {
            const QByteArrayView t = e.value.trimmed();
            state.lastRun = t.isEmpty() ? QDateTime() : QDateTime::fromString(QString::fromLatin1(t), Qt::ISODate);
            if (!t.isEmpty() && !state.lastRun.isValid())
                fail(e.line, QStringLiteral("LastRun must be a date and time written yyyy-mm-ddThh:mm:ss"));
        } else if (e.key == "ExitCode") {
            // A value out of range is left out, and the rest of the state kept: throwing the whole
            // state away would let a run that was handled start a second time.
            if (!e.value.trimmed().isEmpty()) {
                try {
                    // The message caught already names its line ("line N: ExitCode must be a
                    // number ..."), and it is added to refused.
                    state.exitCode = int(readInteger(e, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
                } catch (const PlatformError &refused) {
                    state.refused += refused.message();
                }
            }
        } else if (e.key == "LastError") {
            state.lastError = unescape(e.value, e.line);
        } else if (e.key == "LastDue") {
            state.lastDue = readUtc(e);
        } else if (e.key == "RunPid") {
            // A pid of 0 reads back fine, but writeState writes the run fields only for a pid
            // above 0.
            state.runPid = readInteger(e, 0, 0x7fffffff);
        } else if (e.key == "RunProcess") {
            state.runProcess = unescape(e.value, e.line).trimmed();
        } else if (e.key == "RunEnd") {
            state.runEnd = readUtc(e);
        }
    });
    return state;
}

} // namespace qvpvr::taskfile
