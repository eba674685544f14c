#pragma once
// What the task service says of the PC's next wake, for the main window: when the real-time
// clock will wake the PC and for which task, or why it will not. The service keeps it in a file of
// the store folder whose name starts with a dot, so no store reads it as a task.
#include <QDateTime>
#include <QString>
#include <optional>

namespace qvpvr {

struct WakeStatus
{
    QDateTime at;    // when the alarm wakes the PC (UTC); invalid when no alarm is set
    QString task;    // the name of the task it wakes the PC for
    QString problem; // why the alarm cannot be set, in a few words; empty when it can
    QString detail;  // the same with what to do about it
    bool operator==(const WakeStatus &) const = default;
};

QString wakeStatusFile(const QString &storeFolder);
QByteArray formatWakeStatus(const WakeStatus &status);
// Nothing when the file is missing or is not a status file.
std::optional<WakeStatus> readWakeStatus(const QString &storeFolder);

} // namespace qvpvr
