#include "registry.h"

#include "inifile.h"

namespace qvpvr {

std::optional<QString> IniRegistry::read(const QString &fullPath) const
{
    const qsizetype slash = fullPath.lastIndexOf(u'\\');
    if (slash <= 0)
        return std::nullopt;
    return ini::readValue(m_fileName, fullPath.left(slash), fullPath.mid(slash + 1));
}

} // namespace qvpvr
