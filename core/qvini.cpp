#include "qvini.h"

#include "inifile.h"

namespace qvpvr {

QString QVini::GetValue(const QString &key, const QString &defaultValue) const
{
    const auto stored = qvpvr::ini::readValue(m_fileName, m_applicationKey, key);
    QString value = stored.value_or(defaultValue);
    value.truncate(MaxValueLength);
    if (value.isEmpty())
        return QStringLiteral("Error");
    return StripNonPrintable(value);
}

bool QVini::SetValue(const QString &key, const QString &value) const
{
    return qvpvr::ini::writeValue(m_fileName, m_applicationKey, key, value);
}

bool QVini::RemoveKey(const QString &key) const
{
    return qvpvr::ini::removeValue(m_fileName, m_applicationKey, key);
}

QString QVini::StripNonPrintable(const QString &text)
{
    // Only blanks are trimmed first; every other character outside 32..126 goes in the walk.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    QString kept;
    kept.reserve(e - b);
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 32 && c <= 126)
            kept.append(QChar(c));
    }
    return kept;
}

QString IniRW(const QString &iniFile, const QString &verb, const QString &section, const QString &key,
              const QString &value)
{
    QVini ini;
    ini.setFileName(iniFile);
    ini.setApplicationKey(section);
    if (verb == QLatin1String("read"))
        return ini.GetValue(key, QStringLiteral("no data"));
    if (verb == QLatin1String("write"))
        ini.SetValue(key, value); // a failed write is not reported to the caller
    return QString();
}

} // namespace qvpvr
