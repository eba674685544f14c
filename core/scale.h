#pragma once
// The size of every window on the screen: the option "scale" of [Options]. "auto" (the default)
// takes the largest factor, in steps of 0.25, at which the program's windows fit the screen's
// available area, so that a TV across the room shows them large; a number is the factor itself. The factor is
// Qt's scale factor, set before the application object exists: every window, dialog and the
// on-screen keyboard grow alike, and the designed twips stay the layout.
#include <QSize>
#include <QString>
#include <optional>

namespace qvpvr {

inline constexpr double SmallestScale = 0.5;
inline constexpr double LargestScale = 4.0;

// The factor a setting names: a number from 0.5 to 4 (a decimal point, not the locale's comma).
// Nothing for "auto", a missing or empty value and anything else: those fit the screen.
std::optional<double> fixedScaleOf(const QString &setting);

// The largest factor in steps of 0.25, from 1 to 4, at which designed (the largest window) fits
// available; 1 when even that does not fit or the area is unknown.
double autoScale(const QSize &available, const QSize &designed);

} // namespace qvpvr
