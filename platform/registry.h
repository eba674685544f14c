#pragma once
// Read-only registry values. On this system they come from registry.ini in the data folder: one
// section per key path ("[HKLM\Software\Hauppauge\Scheduler]"), one line per value ("Path=/opt/tv/").
// The program never writes them.
#include <QString>
#include <optional>

namespace qvpvr {

class Registry
{
public:
    virtual ~Registry() = default;
    // fullPath is the key path and the value name joined by a backslash, e.g.
    // "HKLM\Software\Hauppauge\Scheduler\Path". Unset when the file, key or value is missing.
    virtual std::optional<QString> read(const QString &fullPath) const = 0;
};

class IniRegistry : public Registry
{
public:
    explicit IniRegistry(QString fileName) : m_fileName(std::move(fileName)) {}
    std::optional<QString> read(const QString &fullPath) const override;

private:
    QString m_fileName;
};

} // namespace qvpvr
