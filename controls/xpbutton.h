#pragma once
// The push button of every dialog: painted pixel for pixel in the XP look (gradient face, rounded
// frame, hover and focus rings, pressed and disabled looks) and made to be driven by a remote
// control: arrow keys move the focus, Space presses, the host sees the classic button events.
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <functional>

class QShortcut;
class QTimer;

class xpButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setButtonEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE setButtonFont)
    Q_PROPERTY(bool FontBold READ FontBold WRITE setFontBold)
    Q_PROPERTY(bool FontItalic READ FontItalic WRITE setFontItalic)
    Q_PROPERTY(bool FontUnderline READ FontUnderline WRITE setFontUnderline)
    Q_PROPERTY(int FontSize READ FontSize WRITE setFontSize)
    Q_PROPERTY(QString FontName READ FontName WRITE setFontName)
    // Saved in forms under the key "FOCUSR".
    Q_PROPERTY(bool FocusRing READ FocusRing WRITE setFocusRing)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    // Set by the holding window when it shows this button as its default button.
    Q_PROPERTY(bool Default READ isDefault WRITE setDefault)

public:
    // The painted looks; any other value paints the plain face.
    enum State : int { Normal = 0, Pressed = 2 };

    // Mouse button and shift codes of the events: left 1, right 2, middle 4; Shift 1, Ctrl 2, Alt 4.
    enum MouseButtonCode : int { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

    explicit xpButton(QWidget *parent = nullptr);
    ~xpButton() override;
    // A button as the forms make theirs: its objectName, its caption, and the caption without its
    // "&" as the name a screen reader says.
    static xpButton *named(QWidget *parent, const char *name, const QString &caption);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    bool Enabled() const { return m_enabled; }
    void setButtonEnabled(bool enabled);

    QFont Font() const { return font(); }
    void setButtonFont(const QFont &font);
    bool FontBold() const { return font().bold(); }
    void setFontBold(bool on);
    bool FontItalic() const { return font().italic(); }
    void setFontItalic(bool on);
    bool FontUnderline() const { return font().underline(); }
    void setFontUnderline(bool on);
    int FontSize() const; // whole points
    void setFontSize(int points);
    QString FontName() const { return font().family(); }
    void setFontName(const QString &name);

    bool FocusRing() const { return m_showFocusRing; }
    void setFocusRing(bool on);

    // Classic pointer shape codes: 0 default, 1 arrow, 2 cross, 3 I-beam, 11 hourglass,
    // 99 the custom MouseIcon, and the sizing shapes in between.
    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int code);
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap &icon);

    bool isDefault() const { return m_default; }
    void setDefault(bool on);

    // Repaints in the last painted state.
    void Refresh();

    // The lower-case access key of the caption, or a null QChar when it has none.
    QChar accessKey() const { return m_accessKey; }
    // Caption as read aloud and shown without the access-key marks ("&&" stays one "&").
    QString plainCaption() const;
    QRect captionRect() const { return m_captionRect; }
    bool isHovered() const { return m_hover; }
    // The look last painted, in device pixels at the pixel ratio of the button's screen.
    const QPixmap &face() const { return m_face; }

    // The click of a screen reader or automation: the same as a click of the left mouse button.
    void accessiblePress();

    // Which widget the pointer is over right now. Replaceable so that tests can move a pointer
    // that the offscreen platform does not have; an empty function restores the real lookup.
    using PointerProbe = std::function<QWidget *()>;
    static void setPointerProbe(PointerProbe probe);

    // The one-pixel primitives the painting is made of, on any paint device (pixels).
    static QColor ShiftColor(const QColor &color, int delta, bool proportionalBlue);
    static void DrawRect(QPainter &p, int x, int y, int w, int h, const QColor &color, bool frame);
    static void DrawLine(QPainter &p, int x1, int y1, int x2, int y2, const QColor &color);
    static void PutPixel(QPainter &p, int x, int y, const QColor &color);
    // The access key of a caption by the classic rules, lower case; null when there is none.
    static QChar SetAccessKeys(const QString &caption);
    // The inside of a button of this size that no frame, edge or ring line covers (pixels).
    static QRect faceRect(const QSize &size);
    // The pixels the glyphs of a caption cover in the normal look of a button of this size and
    // font; the pressed look draws them one right and one down. Null for a caption without ink.
    static QRect captionInk(const QFont &font, const QSize &size, const QString &caption);

Q_SIGNALS:
    void Click();
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void KeyPress(int keyAscii);
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void MouseOver();
    void MouseOut();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void DrawButton(int state, bool force);
    void CalcCaptionRect();
    static QRect captionRectFor(const QFont &font, const QSize &size, const QString &caption);
    QRegion MakeRegion() const;
    bool faceFits() const;
    void OverTimer_Timer();
    void platformClick();
    void mouseDown(int button, int shift, float x, float y);
    void mouseUp(int button, int shift, float x, float y);
    void updateAccessKey();
    void paintFace(QPainter &p, int state);
    void paintRing(QPainter &p, const QColor (&colors)[6]);

    int m_width = 0;  // pixels
    int m_height = 0; // pixels
    QString m_caption;
    QRect m_captionRect;        // pixels, normal look
    QRect m_pressedCaptionRect; // pixels, one right and one down
    int m_lastButton = LeftButton;
    int m_lastKey = 0; // classic key code of the last key down
    bool m_enabled = true;
    bool m_hasFocus = false;
    bool m_showFocusRing = true;
    bool m_default = false;
    int m_mousePointer = 0;
    QPixmap m_mouseIcon;
    int m_lastState = Normal;
    QString m_lastCaption;
    bool m_painted = false;       // whether m_face holds a look yet
    bool m_hover = false;
    bool m_secondClick = false;   // the release that ends a double click raises no Click
    QPixmap m_face;               // what was painted last, shown as is by paintEvent; device pixels
    QChar m_accessKey;
    QShortcut *m_accessShortcut = nullptr;
    QShortcut *m_defaultShortcut = nullptr;
    QTimer *m_overTimer; // objectName "OverTimer"; 5 ms, runs only while hovered
};
