#pragma once
// The media player control the library plays its videos with: open a file by path (playback starts
// by itself), transport, position, volume, mute and full screen, and the events the windows react
// to. The program's player runs libmpv (platform/player); tests put a scripted double in its place.
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace qvpvr {

// The control's play states, numbered as the windows compare them.
enum class PlayState {
    Undefined = 0, // no media
    Stopped = 1,
    Paused = 2,
    Playing = 3,
    Transitioning = 9, // opening a file
};

enum class PlayerRole {
    Full,    // the player view: picture and transport controls
    Preview, // the quick preview: picture only, its own controls disabled
};

class Player : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Player() override = default;

    // The picture (with the transport controls of a full player), to be placed in a window.
    virtual QWidget *widget() = 0;

    // Opens the file at path and starts playing it; an empty path closes the current one.
    virtual void setUrl(const QString &path) = 0;
    virtual QString url() const = 0; // empty when none is open
    // Stops and releases the current file.
    virtual void close() = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops at the start; the file stays open.
    virtual void stop() = 0;

    virtual double currentPosition() const = 0; // seconds
    // Seeks; a file still opening takes the position once it can.
    virtual void setCurrentPosition(double seconds) = 0;
    virtual double duration() const = 0; // seconds of the current media; 0 when unknown
    virtual PlayState playState() const = 0;

    virtual int volume() const = 0; // 0 to 100
    virtual void setVolume(int volume) = 0;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;

    // Full screen; Escape leaves it by itself.
    virtual bool fullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;

Q_SIGNALS:
    // A new file was opened: its duration is known.
    void MediaChange();
    void Click();
    void DoubleClick();
    void MouseDown(Qt::MouseButton button, QPoint globalPosition);
    // The file cannot be played (not a video, damaged, cut short); reason says why in a few words.
    void MediaError(const QString &reason);
    // The first picture of the file is on the screen (with no video output: the first decoded one).
    void FirstFrame();
};

// Makes a player of a role inside parent; none (nullptr) when playback is not installed.
using PlayerFactory = std::function<std::unique_ptr<Player>(PlayerRole role, QWidget *parent)>;

// What a player plugin offers the program: the program loads it after its first paint
// (app/playerplugin.h), so that starting does not wait for the player's libraries. The plugin's
// Player subclasses use the Player of the program that loads it.
class PlayerPlugin
{
public:
    virtual ~PlayerPlugin() = default;
    virtual std::unique_ptr<Player> makePlayer(PlayerRole role, QWidget *parent) = 0;
};

} // namespace qvpvr

#define QVPVR_PLAYER_PLUGIN_IID "org.qvpvr.PlayerPlugin/1"
Q_DECLARE_INTERFACE(qvpvr::PlayerPlugin, QVPVR_PLAYER_PLUGIN_IID)
