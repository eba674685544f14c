/*
 * Turns the names and sizes of the video files in a library folder into the text of list rows, and
 * reads a recording's start time and length back out of its name. A name counts as a recording
 * when the "QV" marker sits at a fixed place counted from the end. The month, day, year, time and
 * length fields are then cut out at fixed offsets from the end of the name. A name whose date or
 * time fails the checks gives an incomplete row. The same name parsing gives recentByteRate a
 * start and a length for each recording, and listVideoFiles supplies the name-and-size entries
 * that both work from.
 */
#include "libraryrow.h"

#include "diagnosticlog.h"

#include <QDir>
#include <algorithm>

namespace qvpvr::library {

namespace {

// Trims blanks only, as the names were padded with blanks and nothing else.
QString trimBlanks(QStringView text)
{
    // Both ends close in toward each other, so an all-blank field gives "" (begin meets end), and
    // digits then rejects it.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin).toString();
}

// Accepts only ASCII digits within the length bounds, so "7" or "07" gives 7, and "" gives nothing
// when minLength is at least 1. The callers here read at most four digits, so value stays below
// 10000.
std::optional<int> digits(const QString &text, int minLength, int maxLength)
{
    if (text.size() < minLength || text.size() > maxLength)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// month/day/year hh:mm, month first whatever the locale; unset when it names no moment.
std::optional<QDateTime> recordingTime(const QString &month, const QString &day, const QString &year,
                                       const QString &hhmm)
{
    const std::optional<int> m = digits(month, 1, 2);
    const std::optional<int> d = digits(day, 1, 2);
    const std::optional<int> y = digits(year, 4, 4);
    // The four time characters, trimmed, are read as their first two and last two.
    const std::optional<int> h = hhmm.size() >= 2 ? digits(hhmm.left(2), 1, 2) : std::nullopt;
    // Three trimmed characters such as "930" read as hour 93 and minute 30, which fails the time
    // check below. Two characters such as "30" serve as both hour and minute.
    const std::optional<int> min = hhmm.size() >= 2 ? digits(hhmm.right(2), 1, 2) : std::nullopt;
    if (!m || !d || !y || !h || !min)
        return std::nullopt;
    // QDate and QTime take any integers, and isValid then rejects such values as month 13, the
    // 31st of a 30-day month, or hour 24.
    const QDate date(*y, *m, *d);
    const QTime time(*h, *min);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// Clears OmitGroupSeparator so that the locale's thousands separator is always written.
QLocale grouped(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QStringList filePatterns()
{
    return {QStringLiteral("*.mp*"), QStringLiteral("*.avi")};
}

bool isRecordingName(const QString &fileName)
{
    // Requiring more than 26 characters keeps l - 6 inside the name. The marker sits just before
    // the four-character extension, for example ".mpg".
    const qsizetype l = fileName.size();
    return l > TailLength && QStringView(fileName).mid(l - 6, 2) == u"QV";
}

QString sizeText(qint64 bytes, const QLocale &locale)
{
    return grouped(locale).toString(bytes);
}

LibraryRow libraryRow(int number, const QString &fileName, std::optional<qint64> size, const QLocale &locale)
{
    LibraryRow row;
    // The number is the caller's running count, so the keys are unique only within one fill.
    row.key = QStringLiteral("L ") + QString::number(number);
    row.lastAction = fileName;
    const qsizetype l = fileName.size();
    const QStringView name(fileName);
    // The size and the file name close both kinds of row; kind is "QV " in the trace of a recording.
    const auto withSize = [&](const QString &kind) {
        // Each step writes what it is about to do into lastAction before doing it, so the last
        // value shows where an incomplete row stopped.
        row.lastAction = fileName + QStringLiteral(": entering ") + kind + QStringLiteral("filesize rnt");
        // An unread size leaves the size and fileName columns empty.
        if (!size) {
            row.complete = false;
            return row;
        }
        row.lastAction = fileName + QStringLiteral(": ") + kind + QStringLiteral("filesize rnt completed");
        row.size = sizeText(*size, locale);
        row.lastAction = fileName + QStringLiteral(": added ") + kind + QStringLiteral("filesize ") + row.size;
        row.fileName = fileName;
        row.lastAction = fileName + QStringLiteral(": added ") + kind + QStringLiteral("filename");
        return row;
    };

    if (isRecordingName(fileName)) {
        row.lastAction = fileName + QStringLiteral(": entering parser");
        // The fields sit at fixed offsets from the end: month at l-25, day at l-23, year at l-20,
        // time at l-15 and length at l-10. The title is everything before the 26-character tail.
        const QString title = fileName.left(l - TailLength);
        const QString month = trimBlanks(name.mid(l - 25, 2));
        const QString day = trimBlanks(name.mid(l - 23, 2));
        const QString year = name.mid(l - 20, 4).toString();
        const QString hhmm = trimBlanks(name.mid(l - 15, 4));
        // The length keeps its field's zeros, so "0060" becomes "0060 Min" and a blank-padded "
        // 60" becomes "60 Min".
        const QString duration = trimBlanks(name.mid(l - 10, 4)) + QStringLiteral(" Min");
        row.lastAction = fileName + QStringLiteral(": adding item to list");
        row.icon = RecordingIcon;
        row.text = title;
        row.lastAction = fileName + QStringLiteral(": added QV videoname ") + title;
        row.duration = duration;
        row.lastAction = fileName + QStringLiteral(": added QV duration ") + duration;
        const std::optional<QDateTime> when = recordingTime(month, day, year, hhmm);
        // A broken date ends the row here, after the title and duration but without the date, size
        // or fileName.
        if (!when) {
            row.complete = false;
            return row;
        }
        row.recDate = generalDateTime(*when);
        row.lastAction = fileName + QStringLiteral(": added QV rec date ") + row.recDate;
        return withSize(QStringLiteral("QV "));
    }

    // Any other matching file shows its whole name, with "N/A" for what a name cannot tell.
    row.text = fileName;
    row.icon = VideoFileIcon;
    row.lastAction = fileName + QStringLiteral(": added filename");
    row.duration = QStringLiteral("N/A");
    row.lastAction = fileName + QStringLiteral(": added duration ") + row.duration;
    row.recDate = QStringLiteral("N/A");
    return withSize(QString());
}

QString renamedFileName(const QString &oldName, const QString &answer)
{
    const qsizetype l = oldName.size();
    // This test needs only 6 characters, unlike isRecordingName. A short name carrying the marker
    // keeps all of itself, because right(26) returns the whole string.
    const bool recording = l >= 6 && QStringView(oldName).mid(l - 6, 2) == u"QV";
    return answer + (recording ? oldName.right(TailLength) : QStringLiteral(".mpg"));
}

std::optional<RecordingStamp> recordingStamp(const QString &fileName)
{
    if (!isRecordingName(fileName))
        return std::nullopt;
    const qsizetype l = fileName.size();
    const QStringView name(fileName);
    const std::optional<QDateTime> start =
        recordingTime(trimBlanks(name.mid(l - 25, 2)), trimBlanks(name.mid(l - 23, 2)), name.mid(l - 20, 4).toString(),
                      trimBlanks(name.mid(l - 15, 4)));
    // The length may be 0 here. recentByteRate skips such stamps.
    const std::optional<int> minutes = digits(trimBlanks(name.mid(l - 10, 4)), 1, 4);
    if (!start || !minutes)
        return std::nullopt;
    return RecordingStamp{*start, *minutes};
}

std::optional<double> recentByteRate(const QList<FileEntry> &files, const QDateTime &now, int count)
{
    struct Made
    {
        QDateTime start;
        qint64 bytes;
        int minutes;
    };
    QList<Made> made;
    for (const FileEntry &file : files) {
        const std::optional<RecordingStamp> stamp = recordingStamp(file.name);
        // A recording still being made (or one stamped ahead) has not its whole size yet.
        if (!stamp || stamp->minutes <= 0 || !file.size || *file.size <= 0
            || stamp->start.addSecs(qint64(stamp->minutes) * 60) > now)
            continue;
        made.append({stamp->start, *file.size, stamp->minutes});
    }
    if (made.isEmpty())
        return std::nullopt;
    // Newest start first, so mid(0, count) takes the latest recordings.
    std::sort(made.begin(), made.end(), [](const Made &a, const Made &b) { return a.start > b.start; });
    qint64 bytes = 0;
    qint64 seconds = 0;
    for (const Made &m : made.mid(0, count)) {
        bytes += m.bytes;
        seconds += qint64(m.minutes) * 60;
    }
    // For example, 900000000 bytes over 60 minutes plus 450000000 bytes over 30 minutes gives
    // 1350000000 / 5400 s = 250000 bytes a second. Every kept entry has minutes > 0, so seconds is
    // positive.
    return double(bytes) / double(seconds);
}

QList<FileEntry> listVideoFiles(const QString &folder)
{
    QList<FileEntry> entries;
    if (folder.isEmpty())
        return entries; // QDir would read the current folder
    const QDir dir(folder, QString(), QDir::Name | QDir::IgnoreCase, QDir::Files);
    // Without QDir::Hidden, hidden files are left out.
    const QFileInfoList files = dir.entryInfoList(filePatterns(), QDir::Files, QDir::Name | QDir::IgnoreCase);
    entries.reserve(files.size());
    for (const QFileInfo &file : files)
        entries.append({file.fileName(), file.exists() ? std::optional<qint64>(file.size()) : std::nullopt});
    return entries;
}

} // namespace qvpvr::library
