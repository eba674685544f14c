#pragma once
// The forms are laid out in twips, 15 to a logical pixel; Qt's high-DPI scaling then enlarges the
// whole window on a scaled desktop, as a TV needs.
#include <QRect>

namespace qvpvr {

inline constexpr int TwipsPerPixel = 15;

constexpr int twips(int value) // twips to logical pixels
{
    return value / TwipsPerPixel;
}

// The main window as designed, 9370 x 5400 twips.
inline constexpr int MainWindowWidthTwips = 9370;
inline constexpr int MainWindowHeightTwips = 5400;
// What the scale option fits to the screen: the widest and the tallest of the program's windows
// as designed (the main window, 9370 twips wide; the remote scheduler, 6300 twips tall), so that
// no dialog outgrows the screen either.
inline QSize largestWindowSize()
{
    return QSize(twips(MainWindowWidthTwips), twips(6300));
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace qvpvr
