#pragma once
// Which XMLTV channel is which channel the program records: the user's [Guide Channels] section
// (XMLTV id = the channel the creator writes) first, then for DVB the service names of the channel
// list (channels.conf) matched by the listing's display name.
#include "programme.h"

#include <QHash>
#include <QStringList>

namespace qvpvr::guide {

inline const QString ChannelsSection = QStringLiteral("Guide Channels");
inline const QString GuideSection = QStringLiteral("Guide");

class ChannelMap
{
public:
    ChannelMap() = default;
    // byId: the [Guide Channels] entries; dvbServices: the section names of channels.conf.
    ChannelMap(QHash<QString, QString> byId, QStringList dvbServices);

    // The settings file and the DVB channel list of the data folder, as the recorder reads them.
    static ChannelMap load(const QString &dataFolder);

    // The channel the creator writes for this XMLTV channel, empty when none matches.
    QString recordChannel(const QString &id, const QString &displayName) const;
    void apply(Channel &channel) const { channel.recordChannel = recordChannel(channel.id, channel.name); }

private:
    QHash<QString, QString> m_byId;
    QHash<QString, QString> m_byFoldedName; // display name folded (case, blanks) -> service name
};

} // namespace qvpvr::guide
