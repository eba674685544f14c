#include "recorderconfig.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

namespace qvpvr::recorder {

namespace {

struct Field
{
    QString key;
    QString RecorderConfig::*member;
};

const QList<Field> &fields()
{
    static const QList<Field> list = {
        {QStringLiteral("Backend"), &RecorderConfig::backend},
        {QStringLiteral("Device"), &RecorderConfig::device},
        {QStringLiteral("Format"), &RecorderConfig::format},
        {QStringLiteral("Input"), &RecorderConfig::input},
        {QStringLiteral("ExternalInput"), &RecorderConfig::externalInput},
        {QStringLiteral("Standard"), &RecorderConfig::standard},
        {QStringLiteral("Audio"), &RecorderConfig::audio},
        {QStringLiteral("ChannelsConf"), &RecorderConfig::channelsConf},
        {QStringLiteral("ExternalTunerCommand"), &RecorderConfig::externalTunerCommand},
    };
    return list;
}

const Field &fieldOf(const QString &key)
{
    for (const Field &f : fields())
        if (f.key.compare(key, Qt::CaseInsensitive) == 0)
            return f;
    qFatal("no [Recorder] key %s", qPrintable(key));
}

// Device files in number order: video2 before video10.
QStringList numbered(const QDir &dir, const QString &pattern)
{
    QStringList names = dir.entryList({pattern}, QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    QStringList paths;
    for (const QString &n : names)
        paths.append(dir.filePath(n));
    return paths;
}

} // namespace

const QStringList &recorderKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const Field &f : fields())
            k.append(f.key);
        return k;
    }();
    return keys;
}

QString &valueOf(RecorderConfig &config, const QString &key)
{
    return config.*(fieldOf(key).member);
}

QString valueOf(const RecorderConfig &config, const QString &key)
{
    return config.*(fieldOf(key).member);
}

RecorderConfig readRecorderConfig(const SettingsReader &read)
{
    RecorderConfig c;
    for (const Field &f : fields()) {
        const QString value = read(RecorderSection, f.key);
        // "no data" is a missing key and "Error" an empty one: both leave the default.
        if (value != QLatin1String("no data") && value != QLatin1String("Error"))
            c.*(f.member) = value;
    }
    return c;
}

std::optional<Backend> backendNamed(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == QLatin1String("auto"))
        return Backend::Auto;
    if (n == QLatin1String("v4l2"))
        return Backend::V4l2;
    if (n == QLatin1String("dvb"))
        return Backend::Dvb;
    if (n == QLatin1String("test"))
        return Backend::Test;
    return std::nullopt;
}

QString backendName(Backend backend)
{
    switch (backend) {
    case Backend::Auto: return QStringLiteral("auto");
    case Backend::V4l2: return QStringLiteral("v4l2");
    case Backend::Dvb: return QStringLiteral("dvb");
    case Backend::Test: return QStringLiteral("test");
    }
    return QString();
}

Hardware scanHardware(const QString &devRoot)
{
    Hardware h;
    const QDir dev(devRoot);
    for (const QString &adapter : numbered(QDir(dev.filePath(QStringLiteral("dvb"))), QStringLiteral("adapter*")))
        h.dvbFrontends += numbered(QDir(adapter), QStringLiteral("frontend*"));
    h.videoDevices = numbered(dev, QStringLiteral("video*"));
    return h;
}

BackendChoice chooseBackend(const QString &configured, const Hardware &hardware)
{
    const auto named = backendNamed(configured);
    if (!named)
        return {Backend::Test, QStringLiteral("the [Recorder] key Backend=%1 in qvsched.ini is not one of auto, v4l2, "
                                              "dvb or test")
                                   .arg(configured)};
    if (*named != Backend::Auto)
        return {*named, QString()};
    if (!hardware.dvbFrontends.isEmpty())
        return {Backend::Dvb, QString()};
    if (!hardware.videoDevices.isEmpty())
        return {Backend::V4l2, QString()};
    return {Backend::Test, QStringLiteral("no TV card was found: there is no DVB frontend in /dev/dvb and no /dev/video "
                                          "device (Backend=test in the [Recorder] section of qvsched.ini records a "
                                          "test picture)")};
}

} // namespace qvpvr::recorder
