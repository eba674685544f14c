#include "playerplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace qvpvr {

PlayerPluginLoader::PlayerPluginLoader(const QString &path) : m_path(path), m_loader(path)
{
    // The plugin's libraries are never unloaded: mpv's threads may outlive a player briefly.
    m_loader.setLoadHints(QLibrary::PreventUnloadHint);
}

PlayerPluginLoader::~PlayerPluginLoader()
{
    if (m_thread.joinable())
        m_thread.join();
}

QString PlayerPluginLoader::installedPath(const QString &programFolder)
{
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(QVPVR_PLUGIN_DIR_FROM_BIN "/qvplayer_mpv.so")));
}

void PlayerPluginLoader::start(std::function<void(bool loaded)> done)
{
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread([this, done = std::move(done)] {
        m_loaded = m_loader.load();
        // Through an object of the loader's: a loader gone first takes the call with it.
        if (done)
            QMetaObject::invokeMethod(
                &m_context,
                [this, done] {
                    finish();
                    done(m_plugin != nullptr);
                },
                Qt::QueuedConnection);
    });
}

void PlayerPluginLoader::finish()
{
    if (m_finished)
        return;
    if (!m_started) {
        m_started = true;
        m_loaded = m_loader.load();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_finished = true;
    if (m_loaded) {
        // The plugin's root object is made on this thread, the windows' thread.
        m_plugin = qobject_cast<PlayerPlugin *>(m_loader.instance());
        if (m_plugin)
            return;
    }
    const QString why = QFileInfo::exists(m_path) ? m_loader.errorString()
                                                  : QStringLiteral("%1 is missing").arg(QDir::toNativeSeparators(m_path));
    m_problem = QStringLiteral("Playback is not installed: %1.").arg(why);
    qWarning("player: %s", qUtf8Printable(m_problem));
}

std::unique_ptr<Player> PlayerPluginLoader::makePlayer(PlayerRole role, QWidget *parent)
{
    finish();
    return m_plugin ? m_plugin->makePlayer(role, parent) : nullptr;
}

QString PlayerPluginLoader::problem()
{
    finish();
    return m_problem;
}

} // namespace qvpvr
