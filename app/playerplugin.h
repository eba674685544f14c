#pragma once
// The built-in player comes from a plugin beside the program's libraries. libmpv brings some two
// hundred shared libraries with it: loaded at start they would hold back the window's first
// paint, so the plugin is loaded off the window's thread once the window is on the screen. A play
// asked for before the loading has finished waits for it.
#include "player.h"

#include <QObject>
#include <QPluginLoader>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace qvpvr {

class PlayerPluginLoader
{
public:
    explicit PlayerPluginLoader(const QString &path);
    ~PlayerPluginLoader(); // waits for a loading under way
    PlayerPluginLoader(const PlayerPluginLoader &) = delete;
    PlayerPluginLoader &operator=(const PlayerPluginLoader &) = delete;

    // Where the program looks for its player: beside its libraries, found from the folder of the
    // executable (the same in the build tree and installed).
    static QString installedPath(const QString &programFolder);

    // Starts loading in the background; done is then called on this thread, with whether the
    // plugin loaded. Does nothing when the loading has started already.
    void start(std::function<void(bool loaded)> done = {});

    // A player from the plugin; none when it cannot be loaded. Waits for the loading.
    std::unique_ptr<Player> makePlayer(PlayerRole role, QWidget *parent);
    // Why no player can be made, for the viewer; empty when the plugin is loaded. Waits too.
    QString problem();

private:
    void finish();

    QString m_path;
    QPluginLoader m_loader;
    QObject m_context; // the windows' thread's end of the loading
    std::thread m_thread;
    bool m_started = false;
    bool m_finished = false;
    bool m_loaded = false; // written by the loading thread, read after it is joined
    PlayerPlugin *m_plugin = nullptr;
    QString m_problem;
};

} // namespace qvpvr
