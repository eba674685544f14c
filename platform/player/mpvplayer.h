#pragma once
// The program's media player: libmpv in a Qt widget. Only mpvplayer.cpp sees libmpv; the windows
// know the Player interface alone.
#include "filelock.h" // whether the recorder still writes a file
#include "player.h"

#include <QString>

namespace qvpvr {

struct MpvSettings
{
    // Draw the pictures in the widget; off, videos are decoded and not shown, which is
    // what a run without a display and the tests use.
    bool showVideo = true;
    QString audioOutput; // mpv's "ao"; empty = its own choice
};

std::unique_ptr<Player> makeMpvPlayer(PlayerRole role, QWidget *parent, const MpvSettings &settings = {});

} // namespace qvpvr
