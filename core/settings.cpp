#include "settings.h"

#include "qvini.h"

namespace qvpvr {

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kStations = QStringLiteral("Station/Channels");
const QString kNoData = QStringLiteral("no data");
} // namespace

QString Settings::read(const QString &section, const QString &key) const
{
    return IniRW(m_file, QStringLiteral("read"), section, key, QString());
}

SettingsReader Settings::reader() const
{
    return [file = m_file](const QString &section, const QString &key) {
        return IniRW(file, QStringLiteral("read"), section, key, QString());
    };
}

bool Settings::isOne(const QString &key) const
{
    return leadingNumber(read(kOptions, key)) == 1;
}

bool Settings::menuStart() const
{
    return isOne(QStringLiteral("menustart"));
}

bool Settings::unattended() const
{
    return isOne(QStringLiteral("unattend"));
}

bool Settings::promptsDisabled() const
{
    return isOne(QStringLiteral("disprompts"));
}

bool Settings::doNotQuit() const
{
    return isOne(QStringLiteral("donotquit"));
}

double Settings::pvrInput() const
{
    return leadingNumber(read(kOptions, QStringLiteral("pvrinput")));
}

std::optional<QString> Settings::stationChannel(const QString &station) const
{
    const QString stored = read(kStations, station);
    return stored == kNoData ? std::nullopt : std::optional(stored);
}

void Settings::setStationChannel(const QString &station, const QString &channel) const
{
    IniRW(m_file, QStringLiteral("write"), kStations, station, channel);
}

void Settings::setExternalTunerChannel(const QString &channel) const
{
    // Sections are found whatever their case; this one has always been written in lower case.
    IniRW(m_file, QStringLiteral("write"), QStringLiteral("options"), QStringLiteral("exttuner"), channel);
}

QString Settings::option(const QString &key) const
{
    return read(kOptions, key);
}

bool Settings::setOption(const QString &key, const QString &value) const
{
    QVini ini;
    ini.setFileName(m_file);
    ini.setApplicationKey(kOptions);
    return ini.SetValue(key, value);
}

bool Settings::removeOption(const QString &key) const
{
    QVini ini;
    ini.setFileName(m_file);
    ini.setApplicationKey(kOptions);
    return ini.RemoveKey(key);
}

} // namespace qvpvr
