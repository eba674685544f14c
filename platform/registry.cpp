#include "registry.h"

#include "inifile.h"

namespace qvpvr {

std::optional<QString> IniRegistry::read(const QString &fullPath) const
{
    const qsizetype slash = fullPath.lastIndexOf(u'\\');
    if (slash <= 0)
        return std::nullopt;
    const auto value = ini::readValue(m_fileName, fullPath.left(slash), fullPath.mid(slash + 1));
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

} // namespace qvpvr
