#pragma once
// The look of the pictures read from across the room (the week at a glance, the programme guide):
// light text on a dark blue, a quarter larger than the window's text, English day and month names.
#include <QColor>
#include <QFont>
#include <QLocale>

namespace qvpvr::tvlook {

inline const QColor Background{0x10, 0x1c, 0x3c};
inline const QColor GridLine{0x2c, 0x3e, 0x6e};
inline const QColor Text{0xd8, 0xe4, 0xff};

inline QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

inline QFont largerFont(QFont font)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.25);
    else
        font.setPixelSize(qRound(font.pixelSize() * 1.25));
    return font;
}

} // namespace qvpvr::tvlook
