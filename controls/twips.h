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

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace qvpvr
