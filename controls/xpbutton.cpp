#include "xpbutton.h"

#include "xpbuttonaccessible.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

const QColor FaceColor(192, 192, 192);
const QColor TextColor(0, 0, 0);      // normal caption
const QColor HoverTextColor(0, 0, 0); // caption while hovered
const QColor FrameColor(0, 60, 115);
const QColor FrameCornerColor(16, 77, 123);

// Outline, bottom line, top line, second line, left and right inner columns of the two rings.
const QColor HoverRing[6] = {{255, 178, 49}, {231, 150, 0},   {255, 243, 206},
                             {255, 219, 140}, {255, 203, 107}, {255, 203, 107}};
const QColor FocusRingColors[6] = {{140, 174, 231}, {107, 130, 239}, {206, 231, 255},
                                   {189, 215, 247}, {181, 209, 240}, {181, 209, 240}};

constexpr int OverTimerInterval = 5; // ms
constexpr int SpaceKey = 32;
constexpr int CaptionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
// The caption is drawn in its measured rectangle widened by a pixel on each side: a line exactly as
// wide as measured can need a fraction of a pixel more when drawn, and would wrap, its last word
// cut off below. Centred, the slack moves nothing.
QRect drawnCaption(const QRect &measured)
{
    return measured.adjusted(-1, 0, 1, 0);
}

// The device pixels a face of this size takes at this pixel ratio; a fractional ratio rounds up so
// that the face covers the whole button.
QSize facePixels(const QSize &size, qreal ratio)
{
    return QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
}

xpButton::PointerProbe &pointerProbe()
{
    static xpButton::PointerProbe probe;
    return probe;
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

int buttonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? xpButton::LeftButton : 0)
        | (buttons & Qt::RightButton ? xpButton::RightButton : 0)
        | (buttons & Qt::MiddleButton ? xpButton::MiddleButton : 0);
}

// The hosts compare key codes with the classic virtual-key numbers (Space 32, arrows 37 to 40).
int classicKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Colon:
    case Qt::Key_Semicolon: return 186;
    default: return 0;
    }
}

Qt::CursorShape cursorShape(int code)
{
    switch (code) {
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5:
    case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

xpButton *xpButton::named(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new xpButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCaption(caption);
    b->setAccessibleName(b->plainCaption());
    return b;
}

xpButton::xpButton(QWidget *parent)
    : QWidget(parent)
    , m_overTimer(new QTimer(this))
{
    installXpButtonAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button held are what start the hover watch.
    setMouseTracking(true);
    m_overTimer->setObjectName(QStringLiteral("OverTimer"));
    m_overTimer->setInterval(OverTimerInterval);
    connect(m_overTimer, &QTimer::timeout, this, &xpButton::OverTimer_Timer);
}

xpButton::~xpButton() = default;

void xpButton::setPointerProbe(PointerProbe probe)
{
    pointerProbe() = std::move(probe);
}

// ---- properties ----

void xpButton::setCaption(const QString &caption)
{
    m_caption = caption;
    updateAccessKey();
    CalcCaptionRect();
    DrawButton(Normal, true);
    // A name set for screen readers stays; only a name taken from the caption changes.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void xpButton::setButtonEnabled(bool enabled)
{
    // The look follows through changeEvent, which also covers a disabled parent window.
    setEnabled(enabled);
}

void xpButton::setButtonFont(const QFont &font)
{
    setFont(font);
}

void xpButton::setFontBold(bool on)
{
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

void xpButton::setFontItalic(bool on)
{
    QFont f = font();
    f.setItalic(on);
    setFont(f);
}

void xpButton::setFontUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

int xpButton::FontSize() const
{
    return qRound(font().pointSizeF());
}

void xpButton::setFontSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void xpButton::setFontName(const QString &name)
{
    QFont f = font();
    f.setFamily(name);
    setFont(f);
}

void xpButton::setFocusRing(bool on)
{
    m_showFocusRing = on;
    DrawButton(Normal, true);
}

void xpButton::setMousePointer(int code)
{
    m_mousePointer = code;
    if (code == 0)
        unsetCursor();
    else if (code == 99 && !m_mouseIcon.isNull())
        setCursor(QCursor(m_mouseIcon));
    else
        setCursor(cursorShape(code));
}

void xpButton::setMouseIcon(const QPixmap &icon)
{
    m_mouseIcon = icon;
    if (m_mousePointer == 99)
        setMousePointer(99);
}

void xpButton::setDefault(bool on)
{
    if (m_default == on)
        return;
    m_default = on;
    if (on && !m_defaultShortcut) {
        m_defaultShortcut = new QShortcut(this);
        m_defaultShortcut->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
        m_defaultShortcut->setContext(Qt::WindowShortcut);
        connect(m_defaultShortcut, &QShortcut::activated, this, &xpButton::platformClick);
    }
    if (m_defaultShortcut)
        m_defaultShortcut->setEnabled(on);
    DrawButton(m_lastState, true);
}

void xpButton::Refresh()
{
    DrawButton(m_lastState, true);
}

QString xpButton::plainCaption() const
{
    QString plain;
    plain.reserve(m_caption.size());
    for (qsizetype i = 0; i < m_caption.size(); ++i) {
        if (m_caption.at(i) != u'&') {
            plain += m_caption.at(i);
        } else if (i + 1 < m_caption.size() && m_caption.at(i + 1) == u'&') {
            plain += u'&';
            ++i;
        }
    }
    return plain;
}

void xpButton::accessiblePress()
{
    if (!m_enabled)
        return;
    m_lastButton = LeftButton;
    platformClick();
}

// ---- access keys ----

QChar xpButton::SetAccessKeys(const QString &caption)
{
    if (caption.size() < 2)
        return {};
    qsizetype amp = caption.indexOf(u'&');
    if (amp < 0 || amp == caption.size() - 1)
        return {};
    if (caption.at(amp + 1) != u'&')
        return caption.at(amp + 1).toLower();
    // A doubled "&" is a literal one; the mark, if any, is the next single "&" after the pair.
    amp = caption.indexOf(u'&', amp + 2);
    if (amp < 0 || amp == caption.size() - 1 || caption.at(amp + 1) == u'&')
        return {};
    return caption.at(amp + 1).toLower();
}

void xpButton::updateAccessKey()
{
    m_accessKey = SetAccessKeys(m_caption);
    if (m_accessKey.isNull()) {
        delete m_accessShortcut;
        m_accessShortcut = nullptr;
        return;
    }
    if (!m_accessShortcut) {
        m_accessShortcut = new QShortcut(this);
        m_accessShortcut->setContext(Qt::WindowShortcut);
        connect(m_accessShortcut, &QShortcut::activated, this, [this] {
            // A disabled button's shortcut stays quiet; platformClick checks it as well.
            m_lastButton = LeftButton;
            platformClick();
        });
    }
    m_accessShortcut->setKey(QKeySequence(QStringLiteral("Alt+") + m_accessKey.toUpper()));
}

// ---- drawing primitives ----

QColor xpButton::ShiftColor(const QColor &color, int delta, bool proportionalBlue)
{
    const int blue = color.blue();
    // Integer division truncates toward zero, as the classic look was computed.
    const int b = proportionalBlue ? blue + blue * delta / 192 : blue + delta;
    return QColor(qBound(0, color.red() + delta, 255), qBound(0, color.green() + delta, 255), qBound(0, b, 255));
}

void xpButton::DrawRect(QPainter &p, int x, int y, int w, int h, const QColor &color, bool frame)
{
    if (w <= 0 || h <= 0)
        return;
    if (!frame) {
        p.fillRect(x, y, w, h, color);
        return;
    }
    p.fillRect(x, y, w, 1, color);
    p.fillRect(x, y + h - 1, w, 1, color);
    p.fillRect(x, y, 1, h, color);
    p.fillRect(x + w - 1, y, 1, h, color);
}

void xpButton::DrawLine(QPainter &p, int x1, int y1, int x2, int y2, const QColor &color)
{
    // The end point is never drawn; rows and columns, all the look needs, go as one fill.
    if (y1 == y2) {
        if (x2 > x1)
            p.fillRect(x1, y1, x2 - x1, 1, color);
        else if (x2 < x1)
            p.fillRect(x2 + 1, y1, x1 - x2, 1, color);
        return;
    }
    if (x1 == x2) {
        if (y2 > y1)
            p.fillRect(x1, y1, 1, y2 - y1, color);
        else
            p.fillRect(x1, y2 + 1, 1, y1 - y2, color);
        return;
    }
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        PutPixel(p, x, y, color);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void xpButton::PutPixel(QPainter &p, int x, int y, const QColor &color)
{
    p.fillRect(x, y, 1, 1, color);
}

// ---- geometry ----

QRect xpButton::captionRectFor(const QFont &font, const QSize &size, const QString &caption)
{
    // Measured inside left 1, top 0, right width - 2, bottom height - 2, then centred in the
    // whole button with the halves truncated.
    const int w = size.width(), h = size.height();
    const QRect room(1, 0, qMax(0, w - 3), qMax(0, h - 2));
    const QRect measured = QFontMetrics(font).boundingRect(room, CaptionFlags, caption);
    const int right = 1 + measured.width();
    const int bottom = measured.height();
    const int dx = (w - right) / 2;
    const int dy = (h - bottom) / 2;
    return QRect(1 + dx, dy, measured.width(), measured.height());
}

void xpButton::CalcCaptionRect()
{
    m_captionRect = captionRectFor(font(), QSize(m_width, m_height), m_caption);
    m_pressedCaptionRect = m_captionRect.translated(1, 1);
}

QRect xpButton::faceRect(const QSize &size)
{
    // The frame is row and column 0 on each side; the edge lines and both rings lie in rows and
    // columns 1 and 2 from each side, in every enabled look.
    return QRect(3, 3, qMax(0, size.width() - 6), qMax(0, size.height() - 6));
}

QRect xpButton::captionInk(const QFont &font, const QSize &size, const QString &caption)
{
    // Drawn as paintFace draws it, on a white canvas with a button's width and height of room on
    // every side, so that glyphs straying off the button are found as well.
    const QPoint margin(size.width(), size.height());
    QImage canvas(size * 3, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(TextColor);
    p.drawText(drawnCaption(captionRectFor(font, size, caption).translated(margin)), CaptionFlags, caption);
    p.end();
    const QRgb white = QColor(Qt::white).rgb();
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (line[x] != white) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(-margin);
}

QRegion xpButton::MakeRegion() const
{
    const int w = m_width, h = m_height;
    QRegion region(0, 0, w, h);
    const QPoint cut[] = {{0, 0},     {1, 0},         {0, 1},         {w - 2, 0},     {w - 1, 0},     {w - 1, 1},
                          {0, h - 1}, {1, h - 1},     {0, h - 2},     {w - 2, h - 1}, {w - 1, h - 1}, {w - 1, h - 2}};
    for (const QPoint &pt : cut)
        region -= QRegion(pt.x(), pt.y(), 1, 1);
    return region;
}

// ---- painting ----

bool xpButton::faceFits() const
{
    const qreal ratio = devicePixelRatioF();
    return m_painted && m_face.devicePixelRatio() == ratio && m_face.size() == facePixels(size(), ratio);
}

void xpButton::DrawButton(int state, bool force)
{
    if (!force && m_painted && m_caption == m_lastCaption && state == m_lastState)
        return;
    if (m_height <= 0 || m_width <= 0)
        return;
    m_lastState = state;
    m_lastCaption = m_caption;
    // Painted at the screen's pixel ratio, so captions stay sharp on a scaled desktop; the look
    // itself is drawn in the button's own pixels and the painter scales it.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = facePixels(QSize(m_width, m_height), ratio);
    if (m_face.size() != pixels || m_face.devicePixelRatio() != ratio) {
        m_face = QPixmap(pixels);
        m_face.setDevicePixelRatio(ratio);
    }
    // A fractional ratio leaves the last device column and row half covered by the look.
    m_face.fill(FaceColor);
    QPainter p(&m_face);
    // A painter on a pixmap starts with the application font, not this button's.
    p.setFont(font());
    paintFace(p, state);
    p.end();
    m_painted = true;
    update();
}

void xpButton::paintRing(QPainter &p, const QColor (&c)[6])
{
    const int w = m_width, h = m_height;
    DrawRect(p, 1, 2, w - 2, h - 4, c[0], true);
    DrawLine(p, 2, h - 2, w - 2, h - 2, c[1]);
    DrawLine(p, 2, 1, w - 2, 1, c[2]);
    DrawLine(p, 1, 2, w - 1, 2, c[3]);
    DrawLine(p, 2, 3, 2, h - 3, c[4]);
    DrawLine(p, w - 3, 3, w - 3, h - 3, c[5]);
}

void xpButton::paintFace(QPainter &p, int state)
{
    const int w = m_width, h = m_height;
    DrawRect(p, 0, 0, w, h, FaceColor, false);

    const QColor light = ShiftColor(FaceColor, 48, true);
    auto drawFrame = [&] {
        DrawRect(p, 0, 0, w, h, FrameColor, true);
        PutPixel(p, 1, 1, FrameCornerColor);
        PutPixel(p, 1, h - 2, FrameCornerColor);
        PutPixel(p, w - 2, 1, FrameCornerColor);
        PutPixel(p, w - 2, h - 2, FrameCornerColor);
    };

    if (!m_enabled) {
        DrawRect(p, 0, 0, w, h, ShiftColor(light, -24, true), false);
        p.setPen(ShiftColor(light, -104, true));
        p.drawText(drawnCaption(m_captionRect), CaptionFlags, m_caption);
        DrawRect(p, 0, 0, w, h, ShiftColor(light, -84, true), true);
        const QColor corner = ShiftColor(light, -72, true);
        PutPixel(p, 1, 1, corner);
        PutPixel(p, 1, h - 2, corner);
        PutPixel(p, w - 2, 1, corner);
        PutPixel(p, w - 2, h - 2, corner);
        return;
    }

    // One gradient step per pixel row; single precision and ties to even, as the look was made.
    const float step = 25.0f / float(h);
    auto rowDelta = [step](int y) { return int(std::nearbyint(-step * float(y))); };

    if (state == Normal) {
        for (int y = 1; y <= h; ++y)
            DrawLine(p, 0, y, w, y, ShiftColor(light, rowDelta(y), true));
        p.setPen(m_hover ? HoverTextColor : TextColor);
        p.drawText(drawnCaption(m_captionRect), CaptionFlags, m_caption);
        drawFrame();
        if (m_hover) {
            paintRing(p, HoverRing);
        } else if ((m_hasFocus || m_default) && m_showFocusRing) {
            paintRing(p, FocusRingColors);
        } else {
            auto edge = [&](int x1, int y1, int x2, int y2, int delta) {
                DrawLine(p, x1, y1, x2, y2, ShiftColor(light, delta, true));
            };
            edge(2, h - 2, w - 2, h - 2, -48);
            edge(1, h - 3, w - 2, h - 3, -32);
            edge(w - 2, 2, w - 2, h - 2, -36);
            edge(w - 3, 3, w - 3, h - 3, -24);
            edge(2, 1, w - 2, 1, 16);
            edge(1, 2, w - 2, 2, 10);
            edge(1, 2, 1, h - 2, -5);
            edge(2, 3, 2, h - 3, -10);
        }
    } else if (state == Pressed) {
        const QColor pressedBase = ShiftColor(light, -32, true);
        for (int y = 1; y <= h; ++y)
            DrawLine(p, 0, h - y, w, h - y, ShiftColor(pressedBase, rowDelta(y), true));
        p.setPen(TextColor);
        p.drawText(drawnCaption(m_pressedCaptionRect), CaptionFlags, m_caption);
        drawFrame();
        auto edge = [&](int x1, int y1, int x2, int y2, int delta) {
            DrawLine(p, x1, y1, x2, y2, ShiftColor(pressedBase, delta, true));
        };
        edge(2, h - 2, w - 2, h - 2, 16);
        edge(1, h - 3, w - 2, h - 3, 10);
        edge(w - 2, 2, w - 2, h - 2, 5);
        edge(w - 3, 3, w - 3, h - 3, 0);
        edge(2, 1, w - 2, 1, -32);
        edge(1, 2, w - 2, 2, -24);
        edge(1, 2, 1, h - 2, -32);
        edge(2, 2, 2, h - 2, -22);
    }
}

void xpButton::paintEvent(QPaintEvent *)
{
    // A render before the first resize (grab() of a widget never shown) still gets its look, and
    // a button whose window went to a screen of another pixel ratio is painted afresh for it.
    if (!faceFits()) {
        m_width = width();
        m_height = height();
        CalcCaptionRect();
        DrawButton(m_painted ? m_lastState : int(Normal), true);
    }
    if (!m_painted)
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
}

void xpButton::resizeEvent(QResizeEvent *)
{
    m_width = width();
    m_height = height();
    CalcCaptionRect();
    setMask(MakeRegion());
    if (m_height > 0)
        DrawButton(Normal, true);
}

// ---- mouse ----

void xpButton::mouseDown(int button, int shift, float x, float y)
{
    Q_EMIT MouseDown(button, shift, x, y);
    m_lastButton = button;
    if (button != RightButton)
        DrawButton(Pressed, false);
}

void xpButton::mouseUp(int button, int shift, float x, float y)
{
    Q_EMIT MouseUp(button, shift, x, y);
    if (button != RightButton)
        DrawButton(Normal, false);
}

void xpButton::platformClick()
{
    if (m_lastButton != LeftButton || !m_enabled)
        return;
    DrawButton(Normal, true);
    repaint();
    Q_EMIT Click();
}

void xpButton::mousePressEvent(QMouseEvent *event)
{
    m_secondClick = false;
    const QPointF pos = event->position();
    mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), float(pos.x()), float(pos.y()));
}

void xpButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click: the pressed look returns, but its release is no Click.
    m_secondClick = true;
    if (m_lastButton == LeftButton && event->button() == Qt::LeftButton)
        mouseDown(LeftButton, 1, 1, 1);
}

void xpButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const int button = buttonCode(event->button());
    mouseUp(button, shiftCode(event->modifiers()), float(pos.x()), float(pos.y()));
    const bool secondClick = std::exchange(m_secondClick, false);
    if (button == LeftButton && !secondClick && rect().contains(pos.toPoint()))
        platformClick();
}

void xpButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const int button = buttonCode(event->buttons());
    Q_EMIT MouseMove(button, shiftCode(event->modifiers()), float(pos.x()), float(pos.y()));
    if (button >= RightButton)
        return;
    const bool inside = pos.x() >= 0 && pos.x() <= m_width && pos.y() >= 0 && pos.y() <= m_height;
    if (!inside) {
        DrawButton(Normal, false);
    } else if (button == 0 && !m_hover) {
        m_overTimer->start();
        m_hover = true;
        Q_EMIT MouseOver();
        DrawButton(Normal, true);
    } else if (button == LeftButton) {
        DrawButton(Pressed, false);
    }
}

void xpButton::OverTimer_Timer()
{
    const PointerProbe &probe = pointerProbe();
    QWidget *under = probe ? probe() : QApplication::widgetAt(QCursor::pos());
    if (under == this)
        return;
    m_overTimer->stop();
    m_hover = false;
    DrawButton(Normal, true);
    Q_EMIT MouseOut();
}

void xpButton::hideEvent(QHideEvent *event)
{
    // A hidden button cannot be under the pointer; no watch may outlive it.
    if (m_hover) {
        m_overTimer->stop();
        m_hover = false;
        DrawButton(Normal, true);
    }
    QWidget::hideEvent(event);
}

// ---- keyboard and focus ----

void xpButton::keyPressEvent(QKeyEvent *event)
{
    const int code = classicKeyCode(event);
    Q_EMIT KeyDown(code, shiftCode(event->modifiers()));
    m_lastKey = code;
    bool handled = false;
    switch (event->key()) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            mouseDown(LeftButton, 1, 1, 1);
        handled = true;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        handled = true;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        handled = true;
        break;
    default:
        break;
    }
    // Character keys, and Enter, Escape and Backspace with their control codes (13, 27, 8).
    const QString text = event->text();
    if (!text.isEmpty())
        Q_EMIT KeyPress(text.at(0).unicode());
    // Enter is the remote's OK: it presses the focused button, the last thing done here since the
    // click may close the window.
    const bool ok = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keys the button has no use for go on to the window (Escape).
    event->setAccepted(handled || ok);
    if (ok && !event->isAutoRepeat() && m_enabled) {
        m_lastButton = LeftButton;
        platformClick();
    }
}

void xpButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int code = classicKeyCode(event);
    Q_EMIT KeyUp(code, shiftCode(event->modifiers()));
    if (m_lastKey == SpaceKey && code == SpaceKey) {
        mouseUp(LeftButton, 1, 1, 1);
        m_lastButton = LeftButton;
        platformClick();
    }
    event->setAccepted(code == SpaceKey);
}

bool xpButton::event(QEvent *event)
{
    // Enter on the focused button is its own press, not the window's default button's.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void xpButton::focusInEvent(QFocusEvent *event)
{
    m_hasFocus = true;
    DrawButton(m_lastState, true);
    QWidget::focusInEvent(event);
}

void xpButton::focusOutEvent(QFocusEvent *event)
{
    m_hasFocus = false;
    DrawButton(m_lastState, true);
    QWidget::focusOutEvent(event);
}

void xpButton::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        m_enabled = isEnabled();
        DrawButton(Normal, true);
        break;
    case QEvent::FontChange:
        // Forced: a new font must show even though state and caption are unchanged.
        CalcCaptionRect();
        DrawButton(Normal, true);
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}
