#pragma once
// The settings store: QVini reads and writes one section of one INI file with the program's rules
// ("no data" for what is missing, "Error" for an empty value, at most 99 printable characters),
// and IniRW is the one read/write call every window makes, opening the file afresh each time.
#include <QString>

namespace qvpvr {

class QVini
{
public:
    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name.trimmed(); }
    QString ApplicationKey() const { return m_applicationKey; }
    void setApplicationKey(const QString &section) { m_applicationKey = section.trimmed(); }

    QString GetValue(const QString &key, const QString &defaultValue) const;
    bool SetValue(const QString &key, const QString &value) const;
    // Removes the key from the section: what a later GetValue reads as missing ("no data" by
    // default), which no value written with SetValue can give. True when the key is gone.
    bool RemoveKey(const QString &key) const;

    static constexpr int MaxValueLength = 99; // characters a read delivers

private:
    static QString StripNonPrintable(const QString &text);

    QString m_fileName;
    QString m_applicationKey;
};

// verb "read" returns the value (default "no data"); "write" stores value and returns "";
// any other verb does nothing and returns "".
QString IniRW(const QString &iniFile, const QString &verb, const QString &section, const QString &key,
              const QString &value);

} // namespace qvpvr
