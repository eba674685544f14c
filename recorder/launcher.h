#pragma once
// The two ways qvsched runs: the launcher (a recording or a reminder from a parameter line, with
// Qt::Core only, so it never needs a display) and the options screen, a program of its own
// (qvsched-options) that "qvsched options" hands over to.
namespace qvpvr::recorder {

int runLauncher(int argc, char **argv);
// Replaces this process with qvsched-options beside it; returns only when that fails.
int runOptionsScreen(char **argv);

} // namespace qvpvr::recorder
