#pragma once
// A reminder: a desktop notification (org.freedesktop.Notifications on the session bus) with
// the title and the channel; without a session bus or a notification server, a line on standard
// output.
#include <QString>

namespace qvpvr::recorder {

// Returns the launcher's exit code: 0, shown one way or the other.
int showReminder(const QString &title, const QString &channel);

} // namespace qvpvr::recorder
