/*
 * Writes and reads the service's wake status as a small text file ".wakealarm" in the store
 * folder: a fixed first line, then At=, Task=, Problem= and Detail= lines. formatWakeStatus
 * produces the text and readWakeStatus parses it back.
 */
#include "wakestatus.h"

#include <QDir>
#include <QFile>

namespace qvpvr {

namespace {
// readWakeStatus rejects a file whose first line differs from this by any byte.
const QByteArray kFirstLine = "qvpvr wake alarm 1";

// One line of text: line breaks and other control characters become blanks.
QByteArray oneLine(const QString &text)
{
    // Blanking control characters keeps each value on its own line, so a value holding "\nAt=..."
    // cannot add a key.
    QString line = text;
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return line.toUtf8();
}
} // namespace

QString wakeStatusFile(const QString &storeFolder)
{
    return QDir(storeFolder).filePath(QStringLiteral(".wakealarm"));
}

QByteArray formatWakeStatus(const WakeStatus &status)
{
    // The time is written in UTC ISO form. An invalid time is written as an empty At=, which reads
    // back as invalid.
    return kFirstLine + "\nAt=" + (status.at.isValid() ? status.at.toUTC().toString(Qt::ISODate).toLatin1() : QByteArray())
           + "\nTask=" + oneLine(status.task) + "\nProblem=" + oneLine(status.problem)
           + "\nDetail=" + oneLine(status.detail) + '\n';
}

std::optional<WakeStatus> readWakeStatus(const QString &storeFolder)
{
    QFile file(wakeStatusFile(storeFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 64 KiB. Lines without '=' are skipped, unknown keys are ignored, and a key
    // given twice keeps its last value.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    if (lines.isEmpty() || lines.first() != kFirstLine)
        return std::nullopt;
    WakeStatus status;
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "At")
            status.at = QDateTime::fromString(value, Qt::ISODate).toUTC();
        else if (key == "Task")
            status.task = value;
        else if (key == "Problem")
            status.problem = value;
        else if (key == "Detail")
            status.detail = value;
    }
    return status;
}

} // namespace qvpvr
