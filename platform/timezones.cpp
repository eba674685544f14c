#include "timezones.h"

#include <QTimeZone>
#include <algorithm>

namespace qvpvr {

std::optional<QList<QByteArray>> SystemTimeZones::zoneIds() const
{
    QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    if (ids.isEmpty())
        return std::nullopt;
    // Qt 6.4 lists the zones of zone.tab and leaves out aliases such as Etc/UTC, which
    // /etc/localtime often names: the current zone must be in the list to be selected.
    const QByteArray current = currentZoneId();
    const auto at = std::lower_bound(ids.begin(), ids.end(), current);
    if (!current.isEmpty() && (at == ids.end() || *at != current) && QTimeZone(current).isValid())
        ids.insert(at, current);
    return ids;
}

QByteArray SystemTimeZones::currentZoneId() const
{
    return QTimeZone::systemTimeZoneId();
}

QString SystemTimeZones::location() const
{
    return qEnvironmentVariable("TZDIR", QStringLiteral("/usr/share/zoneinfo"));
}

} // namespace qvpvr
