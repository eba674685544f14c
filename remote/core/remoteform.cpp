#include "remoteform.h"

namespace qvpvr::remote {

namespace {
const QString kNoData = QStringLiteral("no data");
const QString kError = QStringLiteral("Error");
} // namespace

QStringList serverNames(const QString &enumeration)
{
    QStringList names;
    qsizetype from = 0;
    while (from < enumeration.size()) {
        qsizetype comma = enumeration.indexOf(u',', from);
        if (comma < 0)
            comma = enumeration.size();
        const QString name = enumeration.mid(from, comma - from);
        if (name.isEmpty())
            break;
        names.append(name);
        from = comma + 1;
    }
    return names;
}

QString withPcPrefix(const QString &text)
{
    return text.startsWith(QLatin1String("\\\\")) ? text : QStringLiteral("\\\\") + text;
}

QString shownSetting(const QString &stored)
{
    return stored == kNoData || stored == kError ? QString() : stored;
}

QString unscramblePassword(const QString &stored)
{
    if (stored == kNoData || stored == kError)
        return QString();
    QString password;
    for (qsizetype i = 2; i < stored.size(); i += 4)
        password.append(stored.at(i));
    return password;
}

} // namespace qvpvr::remote
