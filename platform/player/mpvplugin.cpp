// The mpv player as a plugin of the program: libmpv and the libraries it brings are loaded when
// the program loads this, after its window is on the screen.
#include "mpvplayer.h"

#include <QObject>
#include <QtPlugin>

namespace qvpvr {

class MpvPlayerPlugin : public QObject, public PlayerPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPVR_PLAYER_PLUGIN_IID)
    Q_INTERFACES(qvpvr::PlayerPlugin)
public:
    std::unique_ptr<Player> makePlayer(PlayerRole role, QWidget *parent) override
    {
        return makeMpvPlayer(role, parent);
    }
};

} // namespace qvpvr

#include "mpvplugin.moc"
