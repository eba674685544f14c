#pragma once
// The two ways qvsched runs: the launcher (a recording or a reminder from a parameter line, with
// Qt::Core only, so it never needs a display) and the options screen.
namespace qvpvr::recorder {

int runLauncher(int argc, char **argv);
int runOptionsScreen(int argc, char **argv);

} // namespace qvpvr::recorder
