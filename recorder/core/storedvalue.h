#pragma once
// Whether a value comes back from the settings store as it was written. The store keeps the
// characters 32 to 126 and 99 characters of a value, drops blanks at the ends and one pair of
// quotes around it, and reads an empty value as "Error"; a value it would change is refused
// before it is written, so a setting never silently names another folder or switch.
#include <QString>

namespace qvpvr::recorder {

// Why value would read back differently, as the end of a sentence; empty when it reads back as
// written. An empty value is allowed where it means "not set".
QString storeRefusal(const QString &value, bool emptyAllowed = false);

} // namespace qvpvr::recorder
