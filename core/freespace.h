#pragma once
// The caption of the free space left on the drive of the recordings library, as the main window
// shows it: "Drive D: Free Space: 12.06 GB".
#include <QLocale>
#include <QString>

namespace qvpvr {

// drive is "D:" (upper case) for a library path that starts with a drive letter, else the mount
// point of the library's volume. Above 1,000,000,000 bytes the figure is in units of
// 1,024,000,000 bytes (" GB"), otherwise of 1,024,000 bytes (" MB"), with two decimals in the
// locale's number format.
QString freeSpaceCaption(const QString &libPath, const QString &mountPoint, qint64 freeBytes,
                         const QLocale &locale = QLocale::system());

// How long the free space records at bytesPerSecond: "about 12 h 5 min of recording left", whole
// minutes, rounded down. Nothing is said for a rate of no bytes.
QString recordingLeftText(qint64 freeBytes, double bytesPerSecond);

// "next 7 days need 3.20 GB": the bytes of the recordings due, in the free-space caption's
// gigabytes (1,024,000,000 bytes) with two decimals.
QString weekNeedText(qint64 bytes, const QLocale &locale = QLocale::system());

} // namespace qvpvr
