#pragma once
// The user this program runs as: the account a task runs as, the name a message names.
#include <QString>

namespace qvpvr {

// The login name of the effective user; empty when the system knows no name for it.
QString currentUserName();

} // namespace qvpvr
