#include "storedvalue.h"

#include "qvini.h"

namespace qvpvr::recorder {

QString storeRefusal(const QString &value, bool emptyAllowed)
{
    if (value.isEmpty())
        return emptyAllowed ? QString() : QStringLiteral("an empty value reads back as \"Error\"");
    for (const QChar c : value)
        if (c.unicode() < 32 || c.unicode() > 126)
            return QStringLiteral("the settings keep only the plain characters 32 to 126, so \"%1\" would be lost")
                .arg(c);
    if (value.size() > QVini::MaxValueLength)
        return QStringLiteral("the settings keep %1 characters of a value and this one has %2")
            .arg(QVini::MaxValueLength)
            .arg(value.size());
    if (value.front() == u' ' || value.back() == u' ')
        return QStringLiteral("blanks at its start or end are dropped when it is read");
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return QStringLiteral("it would be read without the quotes around it");
    return QString();
}

} // namespace qvpvr::recorder
