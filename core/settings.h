#pragma once
// The settings the windows read or write one at a time, by what they mean: the key strings of
// qvsched.ini live here and in the options loader, not in the windows. Every call goes through
// IniRW and opens the file afresh, so a change made meanwhile (the options screen) is seen.
#include "options.h"

#include <optional>

namespace qvpvr {

class Settings
{
public:
    explicit Settings(QString iniFile) : m_file(std::move(iniFile)) {}

    // (section, key) -> value, "no data" for what is missing: what GetOptions and GetPaths read.
    SettingsReader reader() const;

    // Section "Options", each true when set to 1.
    bool menuStart() const;       // "menustart": titles keep letters and digits only
    bool unattended() const;      // "unattend": no notice after scheduling
    bool promptsDisabled() const; // "disprompts": the remote scheduler gives no notice
    bool doNotQuit() const;       // "donotquit": the remote scheduler stays open after scheduling
    // "pvrinput": the input new recordings start on (1 tuner, 2 S-video/composite, 3 external tuner).
    double pvrInput() const;

    // Section "Station/Channels": the channel kept for a station.
    std::optional<QString> stationChannel(const QString &station) const;
    void setStationChannel(const QString &station, const QString &channel) const;
    // "exttuner": the channel the external tuner was last set to.
    void setExternalTunerChannel(const QString &channel) const;

    // A value of section "Options" under a key named where it is used (the remote scheduler's
    // boxes): "no data" when missing, as IniRW reads it.
    QString option(const QString &key) const;
    bool setOption(const QString &key, const QString &value) const;
    // Gone from the file: what a later read gives as "no data", which no written value can.
    bool removeOption(const QString &key) const;

private:
    QString read(const QString &section, const QString &key) const;
    bool isOne(const QString &key) const;

    QString m_file;
};

} // namespace qvpvr
