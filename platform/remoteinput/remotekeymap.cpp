#include "remotekeymap.h"

#include <libcec/cectypes.h>

#include <utility>

namespace qvpvr {

namespace {

RemoteKey plain(Qt::Key key)
{
    return RemoteKey{int(key), QString(), false};
}

RemoteKey held(Qt::Key key)
{
    return RemoteKey{int(key), QString(), true};
}

RemoteKey ok()
{
    return RemoteKey{int(Qt::Key_Return), QStringLiteral("\r"), false};
}

RemoteKey back()
{
    return RemoteKey{int(Qt::Key_Escape), QStringLiteral("\x1b"), false};
}

RemoteKey digit(int n)
{
    return RemoteKey{int(Qt::Key_0) + n, QString(QChar(u'0' + n)), false};
}

} // namespace

RemoteKey keyForLircName(QByteArrayView name)
{
    // lircd.conf files name their keys after the kernel's input events.
    static const std::pair<QByteArrayView, RemoteKey> keys[] = {
        {"KEY_UP", held(Qt::Key_Up)},
        {"KEY_DOWN", held(Qt::Key_Down)},
        {"KEY_LEFT", held(Qt::Key_Left)},
        {"KEY_RIGHT", held(Qt::Key_Right)},
        {"KEY_OK", ok()},
        {"KEY_ENTER", ok()},
        {"KEY_SELECT", ok()},
        {"KEY_BACK", back()},
        {"KEY_EXIT", back()},
        {"KEY_ESC", back()},
        {"KEY_MENU", plain(Qt::Key_Menu)},
        {"KEY_RED", plain(Qt::Key_Menu)},
        {"KEY_GREEN", plain(Qt::Key_Menu)},
        {"KEY_YELLOW", plain(Qt::Key_Menu)},
        {"KEY_BLUE", plain(Qt::Key_Menu)},
        {"KEY_PLAY", plain(Qt::Key_MediaPlay)},
        {"KEY_PAUSE", plain(Qt::Key_MediaPause)},
        {"KEY_PLAYPAUSE", plain(Qt::Key_MediaTogglePlayPause)},
        {"KEY_STOP", plain(Qt::Key_MediaStop)},
        {"KEY_REWIND", held(Qt::Key_AudioRewind)},
        {"KEY_FASTFORWARD", held(Qt::Key_AudioForward)},
        {"KEY_PREVIOUS", plain(Qt::Key_MediaPrevious)},
        {"KEY_NEXT", plain(Qt::Key_MediaNext)},
        {"KEY_VOLUMEUP", held(Qt::Key_VolumeUp)},
        {"KEY_VOLUMEDOWN", held(Qt::Key_VolumeDown)},
        {"KEY_MUTE", plain(Qt::Key_VolumeMute)},
        {"KEY_CHANNELUP", held(Qt::Key_PageUp)},
        {"KEY_CHANNELDOWN", held(Qt::Key_PageDown)},
        {"KEY_PAGEUP", held(Qt::Key_PageUp)},
        {"KEY_PAGEDOWN", held(Qt::Key_PageDown)},
        {"KEY_HOME", plain(Qt::Key_Menu)},
        {"KEY_SPACE", RemoteKey{int(Qt::Key_Space), QStringLiteral(" "), false}},
        {"KEY_BACKSPACE", RemoteKey{int(Qt::Key_Backspace), QStringLiteral("\b"), true}},
    };
    for (const auto &[lirc, key] : keys)
        if (lirc == name)
            return key;
    // KEY_0 ... KEY_9 and KEY_NUMERIC_0 ... KEY_NUMERIC_9
    for (const QByteArrayView prefix : {QByteArrayView("KEY_"), QByteArrayView("KEY_NUMERIC_")})
        if (name.size() == prefix.size() + 1 && name.startsWith(prefix) && name.back() >= '0' && name.back() <= '9')
            return digit(name.back() - '0');
    return RemoteKey{};
}

RemoteKey keyForCecCode(int code)
{
    using namespace CEC;
    if (code >= CEC_USER_CONTROL_CODE_NUMBER0 && code <= CEC_USER_CONTROL_CODE_NUMBER9)
        return digit(code - CEC_USER_CONTROL_CODE_NUMBER0);
    switch (code) {
    case CEC_USER_CONTROL_CODE_UP: return held(Qt::Key_Up);
    case CEC_USER_CONTROL_CODE_DOWN: return held(Qt::Key_Down);
    case CEC_USER_CONTROL_CODE_LEFT: return held(Qt::Key_Left);
    case CEC_USER_CONTROL_CODE_RIGHT: return held(Qt::Key_Right);
    case CEC_USER_CONTROL_CODE_SELECT:
    case CEC_USER_CONTROL_CODE_ENTER: return ok();
    case CEC_USER_CONTROL_CODE_EXIT:
    case CEC_USER_CONTROL_CODE_AN_RETURN: return back();
    case CEC_USER_CONTROL_CODE_ROOT_MENU:
    case CEC_USER_CONTROL_CODE_SETUP_MENU:
    case CEC_USER_CONTROL_CODE_CONTENTS_MENU:
    case CEC_USER_CONTROL_CODE_F1_BLUE:
    case CEC_USER_CONTROL_CODE_F2_RED:
    case CEC_USER_CONTROL_CODE_F3_GREEN:
    case CEC_USER_CONTROL_CODE_F4_YELLOW: return plain(Qt::Key_Menu);
    case CEC_USER_CONTROL_CODE_PLAY:
    case CEC_USER_CONTROL_CODE_PLAY_FUNCTION: return plain(Qt::Key_MediaPlay);
    case CEC_USER_CONTROL_CODE_PAUSE: return plain(Qt::Key_MediaPause);
    case CEC_USER_CONTROL_CODE_PAUSE_PLAY_FUNCTION: return plain(Qt::Key_MediaTogglePlayPause);
    case CEC_USER_CONTROL_CODE_STOP:
    case CEC_USER_CONTROL_CODE_STOP_FUNCTION: return plain(Qt::Key_MediaStop);
    case CEC_USER_CONTROL_CODE_REWIND: return held(Qt::Key_AudioRewind);
    case CEC_USER_CONTROL_CODE_FAST_FORWARD: return held(Qt::Key_AudioForward);
    case CEC_USER_CONTROL_CODE_BACKWARD: return plain(Qt::Key_MediaPrevious);
    case CEC_USER_CONTROL_CODE_FORWARD: return plain(Qt::Key_MediaNext);
    case CEC_USER_CONTROL_CODE_VOLUME_UP: return held(Qt::Key_VolumeUp);
    case CEC_USER_CONTROL_CODE_VOLUME_DOWN: return held(Qt::Key_VolumeDown);
    case CEC_USER_CONTROL_CODE_MUTE:
    case CEC_USER_CONTROL_CODE_MUTE_FUNCTION: return plain(Qt::Key_VolumeMute);
    case CEC_USER_CONTROL_CODE_CHANNEL_UP:
    case CEC_USER_CONTROL_CODE_PAGE_UP: return held(Qt::Key_PageUp);
    case CEC_USER_CONTROL_CODE_CHANNEL_DOWN:
    case CEC_USER_CONTROL_CODE_PAGE_DOWN: return held(Qt::Key_PageDown);
    default: return RemoteKey{};
    }
}

} // namespace qvpvr
