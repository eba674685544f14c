#pragma once
// A key of a remote (LIRC, HDMI-CEC) pressed and let go as a keyboard's key is: through the window
// system's input to the window that has the focus, so that the windows, their shortcuts and the
// remote's road through the controls take it as they take the keyboard's.
#include "remotekeymap.h"

namespace qvpvr {

// False when no window of the program has the focus (the key is dropped).
bool pressRemoteKey(const RemoteKey &key, bool autoRepeat);

} // namespace qvpvr
