#pragma once
// The keys of a TV's own remote (HDMI-CEC user control codes) and of an infrared remote read by
// LIRC (its key names, the kernel's KEY_... names) as the keys the windows already understand:
// the arrows, OK as Enter, Back as Escape, the digits, the media keys and Menu.
#include <QByteArrayView>
#include <QString>

namespace qvpvr {

struct RemoteKey
{
    int key = 0;          // a Qt::Key; 0 for a key the program has no use for
    QString text;         // what the key types (a digit, Enter's "\r", Escape's "\x1b")
    bool repeats = false; // held down, it goes on (the arrows, the volume)
    bool operator==(const RemoteKey &) const = default;
};

RemoteKey keyForLircName(QByteArrayView name);
RemoteKey keyForCecCode(int code); // cec_user_control_code

} // namespace qvpvr
