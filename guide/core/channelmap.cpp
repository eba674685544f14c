#include "channelmap.h"

#include "inifile.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace qvpvr::guide {

namespace {

const QString SettingsFileName = QStringLiteral("qvsched.ini");

// Names as a person compares them: "BBC  One " is "bbc one".
QString folded(const QString &name)
{
    return name.simplified().toCaseFolded();
}

// The keys of a section in file order, read with the settings reader's rules: names match
// without regard to case and the first section of a name is the one that counts.
QStringList keysOf(const QString &fileName, const QString &section)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    bool inSection = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            if (inSection)
                break;
            const qsizetype close = line.indexOf(u']');
            inSection =
                (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq <= 0 || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        keys.append(line.left(eq).trimmed());
    }
    return keys;
}

// The service names of a DVB channel list: the [Name] headers of the dvbv5 format, or the first
// field of each line of the older zap format, as the recorder reads them.
QStringList serviceNames(const QByteArray &channelsConf)
{
    const QList<QByteArray> lines = channelsConf.split('\n');
    const bool dvbv5 =
        std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray &l) { return l.trimmed().startsWith('['); });
    QStringList names;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (dvbv5) {
            if (line.startsWith(u'[') && line.endsWith(u']'))
                names.append(line.mid(1, line.size() - 2).trimmed());
        } else if (!line.isEmpty() && !line.startsWith(u'#') && line.contains(u':')) {
            names.append(line.left(line.indexOf(u':')));
        }
    }
    return names;
}

} // namespace

ChannelMap::ChannelMap(QHash<QString, QString> byId, QStringList dvbServices)
{
    // Keys of the settings file match without regard to case, so the ids written there do too.
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        if (!it.value().trimmed().isEmpty())
            m_byId.insert(it.key().trimmed().toCaseFolded(), it.value().trimmed());
    for (const QString &service : dvbServices)
        if (const QString key = folded(service); !key.isEmpty() && !m_byFoldedName.contains(key))
            m_byFoldedName.insert(key, service);
}

ChannelMap ChannelMap::load(const QString &dataFolder)
{
    const QString settings = QDir(dataFolder).filePath(SettingsFileName);
    QHash<QString, QString> byId;
    for (const QString &key : keysOf(settings, ChannelsSection))
        if (!byId.contains(key))
            if (const auto value = ini::readValue(settings, ChannelsSection, key))
                byId.insert(key, *value);

    // The recorder's own rule: [Recorder] ChannelsConf, else channels.conf in the data folder.
    const QString named =
        ini::readValue(settings, QStringLiteral("Recorder"), QStringLiteral("ChannelsConf")).value_or(QString());
    QFile conf(named.isEmpty() ? QDir(dataFolder).filePath(QStringLiteral("channels.conf")) : named);
    QStringList services;
    if (conf.open(QIODevice::ReadOnly))
        services = serviceNames(conf.readAll());
    return ChannelMap(std::move(byId), std::move(services));
}

QString ChannelMap::recordChannel(const QString &id, const QString &displayName) const
{
    if (const auto found = m_byId.constFind(id.trimmed().toCaseFolded()); found != m_byId.cend())
        return *found;
    return m_byFoldedName.value(folded(displayName));
}

} // namespace qvpvr::guide
