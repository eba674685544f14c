#include "freespace.h"

#include <algorithm>

namespace qvpvr {

QString freeSpaceCaption(const QString &libPath, const QString &mountPoint, qint64 freeBytes, const QLocale &locale)
{
    const bool driveLetter = libPath.size() >= 2 && libPath.at(0).isLetter() && libPath.at(0).unicode() < 128
                             && libPath.at(1) == QLatin1Char(':');
    const QString drive = driveLetter ? libPath.left(2).toUpper() : mountPoint;
    const bool gigabytes = freeBytes > 1000000000;
    const double figure = double(freeBytes) / (gigabytes ? 1024000000.0 : 1024000.0);
    return QStringLiteral("Drive %1 Free Space: %2%3")
        .arg(drive, locale.toString(figure, 'f', 2), gigabytes ? QStringLiteral(" GB") : QStringLiteral(" MB"));
}

QString recordingLeftText(qint64 freeBytes, double bytesPerSecond)
{
    if (!(bytesPerSecond > 0))
        return {};
    const qint64 minutes = qint64(double(std::max<qint64>(freeBytes, 0)) / bytesPerSecond / 60.0);
    return QStringLiteral("about %1 h %2 min of recording left").arg(minutes / 60).arg(minutes % 60);
}

QString weekNeedText(qint64 bytes, const QLocale &locale)
{
    return QStringLiteral("next 7 days need %1 GB").arg(locale.toString(double(bytes) / 1024000000.0, 'f', 2));
}

} // namespace qvpvr
