#pragma once
// Qt's scale factor from the option "scale", set before the application object exists.
#include <QString>

namespace qvpvr {

// Sets the scale factor that the option "scale" in dataFolder's qvsched.ini names (see scale.h)
// for the application about to be made: a number as it stands, "auto" as the largest factor at which every window of the
// program fits the available area of the primary screen, read by a short-lived probe of the display. A factor the
// user has set in QT_SCALE_FACTOR, or that a parent program handed down, is left alone, as is a
// headless platform. Returns the factor in force afterwards.
double applyScaleOption(int &argc, char **argv, const QString &dataFolder);

} // namespace qvpvr
