#include "freespace.h"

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

} // namespace qvpvr
