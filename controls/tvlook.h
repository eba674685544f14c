#pragma once
// The look of the pictures read from across the room (the week at a glance, the programme guide):
// light text on a dark blue, a quarter larger than the window's text, English day and month names.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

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

// Dresses a picture's window: the larger text, light on the dark blue, and most of the screen
// (never less than a small window), so that its titles can be read on a TV.
inline void dress(QWidget *window)
{
    window->setFont(largerFont(window->font()));
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Background);
    p.setColor(QPalette::WindowText, Text);
    window->setPalette(p);
    window->setAutoFillBackground(true);
    const QWidget *parent = window->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.85 : QSize(1280, 720);
    window->resize(room.expandedTo(QSize(760, 460)));
}

} // namespace qvpvr::tvlook
