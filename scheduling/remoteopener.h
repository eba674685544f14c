#pragma once
// How the schedule dialogs reach the remote scheduler. It sits beside them, not below: whoever
// makes a dialog (the main window, a test) says how to open it, so that neither window library
// links the other.
#include "handover.h"

#include <functional>

class QWidget;

namespace qvpvr {

// Opens the remote scheduler in front of parent with what is handed over and returns when it
// closes. Empty: the dialog has no way to another PC, and its button does nothing.
using RemoteOpener = std::function<void(QWidget *parent, const recording::RemoteHandOver &handOver)>;

} // namespace qvpvr
