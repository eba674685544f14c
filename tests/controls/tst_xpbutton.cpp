// The push button: its painted looks checked pixel by pixel, its access keys, and how it answers
// the mouse, the keyboard, the hover watch and accessibility.
#include "xpbutton.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int W = 75; // pixels, wide enough that the middle column is clear of every edge
constexpr int H = 25; // pixels

// QColor built from a QRgb ignores alpha, so comparisons look only at red, green and blue.
QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Sends the mouse event straight to the widget, so the button sees exactly the given button and
// held buttons at a widget-local position, with no window-system hit testing.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A move with no button held. The button reacts to it as hover only where the pointer probe
// reports the button under the pointer, which is why the hover tests set the probe first.
void hoverOver(xpButton *b)
{
    sendMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(10, 10));
}

// A button alone in a shown window, so that it has had its resize and carries its shape (a
// child's shape is applied by Qt itself; the offscreen platform cannot shape top-level windows).
xpButton *showAlone(QWidget &window, int width, int height)
{
    // The window has no layout, so the geometry set here stays as given. Failure uses qFatal
    // because a function returning a pointer cannot use QVERIFY.
    auto *b = new xpButton(&window);
    b->setGeometry(0, 0, width, height);
    window.resize(width + 10, height + 10);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("window not exposed");
    return b;
}

void showActive(QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// One shown button with its clicks and presses recorded.
struct Lone
{
    // Members are built in declaration order: the window, then the button shown in it, then the
    // spies that need the button.
    QWidget window;
    xpButton *b = showAlone(window, W, H);
    QSignalSpy clicks{b, &xpButton::Click};
    QSignalSpy downs{b, &xpButton::MouseDown};

    // On release the held buttons are empty, and on press or double click they hold the button
    // itself, which matches what real mouse events report.
    void mouse(QEvent::Type type, Qt::MouseButton button)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        sendMouse(b, type, button, held, QPoint(10, 10));
    }
};

// A window of three buttons, the one under test in the middle.
struct Row
{
    QWidget window;
    xpButton *first;
    xpButton *middle;
    xpButton *last;

    // Layout order makes the focus chain first, middle, last. The captions give access keys Alt+S
    // on the first button and Alt+C on the last, while the middle one has none.
    Row()
    {
        auto *layout = new QHBoxLayout(&window);
        first = new xpButton(&window);
        middle = new xpButton(&window);
        last = new xpButton(&window);
        for (xpButton *b : {first, middle, last}) {
            b->setFixedSize(W, H);
            layout->addWidget(b);
        }
        first->setCaption(QStringLiteral("&Schedule"));
        middle->setCaption(QStringLiteral("Keybrd"));
        last->setCaption(QStringLiteral("&Cancel / Quit"));
    }

    void showWithFocusOnMiddle()
    {
        showActive(&window);
        middle->setFocus();
        QTRY_VERIFY(middle->hasFocus());
    }
};

} // namespace

class TestXpButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The probe is reset after each test, so a lambda capturing a local button or variable never
    // outlives it.
    void cleanup() { xpButton::setPointerProbe({}); }

    void gradientRows_data();
    void gradientRows();
    void looks_data();
    void looks();
    void cutCorners_data();
    void cutCorners();
    void captionWraps();
    void oneLineCaptionDrawnWhole_data();
    void oneLineCaptionDrawnWhole();
    void accessKeys_data();
    void accessKeys();
    void accessKeyClicks();
    void enterPressesTheFocusedButton();
    void leftClickRaisesOneClick();
    void doubleClickRaisesOneClick();
    void rightClickIsIgnored();
    void spacePresses();
    void spaceThenOtherKeyRelease();
    void arrowsMoveFocus_data();
    void arrowsMoveFocus();
    void disabledButtonIgnoresInput();
    void hoverWatchRunsOnlyWhileOver();
    void accessibleButton();
};

void TestXpButton::gradientRows_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("expected");

    // Rows 1, 2 and the last three lie under edges and frame; rows 3 to height - 4 show the face.
    QTest::newRow("25 top") << 25 << false << 3 << QColor(237, 237, 237);
    // At height 25 the face covers rows 3 to 21, since height - 4 = 21, so these three rows sample
    // its top, middle and bottom.
    QTest::newRow("25 middle") << 25 << false << 12 << QColor(228, 228, 225);
    QTest::newRow("25 bottom") << 25 << false << 21 << QColor(219, 219, 214);
    // Half a step per row: -1.5 and -2.5 both round to -2, -3.5 to -4.
    QTest::newRow("50 row 3") << 50 << false << 3 << QColor(238, 238, 238);
    QTest::newRow("50 row 5") << 50 << false << 5 << QColor(238, 238, 238);
    QTest::newRow("50 row 7") << 50 << false << 7 << QColor(236, 236, 235);
    QTest::newRow("50 bottom") << 50 << false << 46 << QColor(217, 217, 212);
    // Pressed: the gradient is turned over, the darkest row at the top.
    QTest::newRow("25 pressed top") << 25 << true << 3 << QColor(186, 186, 178);
    QTest::newRow("25 pressed middle") << 25 << true << 12 << QColor(195, 195, 187);
    QTest::newRow("25 pressed bottom") << 25 << true << 21 << QColor(204, 204, 196);
}

// One column in the middle and the face's two outer columns (3 and W - 4) must match, so the
// gradient changes only down the rows. A pressed row sends a press without a release and grabs
// while the button is held.
void TestXpButton::gradientRows()
{
    QFETCH(int, height);
    QFETCH(bool, pressed);
    QFETCH(int, row);
    QFETCH(QColor, expected);

    QWidget window;
    xpButton &b = *showAlone(window, W, height);
    b.setCaption(QString());
    if (pressed)
        sendMouse(&b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
    const QImage image = b.grab().toImage();
    QCOMPARE(pixel(image, W / 2, row), expected);
    QCOMPARE(pixel(image, 3, row), expected);
    QCOMPARE(pixel(image, W - 4, row), expected);
}

void TestXpButton::looks_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    // The frame and corner colours are shared by every look except the disabled one, which has its
    // own rows.
    const QColor frame(0, 60, 115), corner(16, 77, 123);
    const int mid = W / 2;
    auto add = [](const char *name, const char *look, QPoint pt, QColor c) {
        QTest::newRow(name) << QString::fromLatin1(look) << pt << c;
    };
    add("normal frame top", "normal", {mid, 0}, frame);
    add("normal frame left", "normal", {0, 10}, frame);
    add("normal frame right", "normal", {W - 1, 10}, frame);
    add("normal frame bottom", "normal", {mid, H - 1}, frame);
    add("normal corner top left", "normal", {1, 1}, corner);
    add("normal corner bottom right", "normal", {W - 2, H - 2}, corner);
    add("normal edge top", "normal", {mid, 1}, QColor(255, 255, 255));
    add("normal edge second", "normal", {mid, 2}, QColor(250, 250, 252));
    add("normal edge bottom", "normal", {mid, H - 2}, QColor(192, 192, 180));
    add("normal edge above bottom", "normal", {mid, H - 3}, QColor(208, 208, 200));
    add("normal edge right", "normal", {W - 2, 10}, QColor(204, 204, 195));
    add("normal edge right inner", "normal", {W - 3, 10}, QColor(216, 216, 210));
    add("normal edge left", "normal", {1, 10}, QColor(235, 235, 234));
    add("normal edge left inner", "normal", {2, 10}, QColor(230, 230, 228));

    add("hover outline left", "hover", {1, 10}, QColor(255, 178, 49));
    add("hover outline right", "hover", {W - 2, 10}, QColor(255, 178, 49));
    add("hover outline bottom", "hover", {mid, H - 3}, QColor(255, 178, 49));
    add("hover bottom", "hover", {mid, H - 2}, QColor(231, 150, 0));
    add("hover top", "hover", {mid, 1}, QColor(255, 243, 206));
    add("hover second", "hover", {mid, 2}, QColor(255, 219, 140));
    add("hover inner left", "hover", {2, 10}, QColor(255, 203, 107));
    add("hover inner right", "hover", {W - 3, 10}, QColor(255, 203, 107));
    add("hover corner", "hover", {1, 1}, corner);

    add("focus outline left", "focus", {1, 10}, QColor(140, 174, 231));
    add("focus bottom", "focus", {mid, H - 2}, QColor(107, 130, 239));
    add("focus top", "focus", {mid, 1}, QColor(206, 231, 255));
    add("focus second", "focus", {mid, 2}, QColor(189, 215, 247));
    add("focus inner left", "focus", {2, 10}, QColor(181, 209, 240));
    add("focus inner right", "focus", {W - 3, 10}, QColor(181, 209, 240));
    add("default ring", "default", {mid, 1}, QColor(206, 231, 255));
    add("default outline", "default", {1, 10}, QColor(140, 174, 231));
    add("hover beats focus", "hover+focus", {mid, 1}, QColor(255, 243, 206));
    add("focus ring switched off", "focus-noring", {mid, 1}, QColor(255, 255, 255));

    add("pressed top", "pressed", {mid, 1}, QColor(176, 176, 167));
    add("pressed second", "pressed", {mid, 2}, QColor(184, 184, 175));
    add("pressed bottom", "pressed", {mid, H - 2}, QColor(224, 224, 216));
    add("pressed above bottom", "pressed", {mid, H - 3}, QColor(218, 218, 210));
    add("pressed right", "pressed", {W - 2, 10}, QColor(213, 213, 205));
    add("pressed right inner", "pressed", {W - 3, 10}, QColor(208, 208, 200));
    add("pressed left", "pressed", {1, 10}, QColor(176, 176, 167));
    add("pressed left inner", "pressed", {2, 10}, QColor(186, 186, 178));
    add("pressed frame", "pressed", {mid, 0}, frame);
    add("pressed corner", "pressed", {1, 1}, corner);

    add("disabled face", "disabled", {mid, 10}, QColor(216, 216, 210));
    add("disabled face top", "disabled", {mid, 1}, QColor(216, 216, 210));
    add("disabled frame", "disabled", {0, 10}, QColor(156, 156, 135));
    add("disabled frame top", "disabled", {mid, 0}, QColor(156, 156, 135));
    add("disabled corner", "disabled", {1, 1}, QColor(168, 168, 150));
    add("disabled corner bottom right", "disabled", {W - 2, H - 2}, QColor(168, 168, 150));
}

// The caption is emptied so only the button's own painting is sampled. A second button takes the
// focus first, so b starts unfocused. The probe reports b, so a move counts as hovering over it.
void TestXpButton::looks()
{
    QFETCH(QString, look);
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    QWidget window;
    auto *b = new xpButton(&window);
    b->setGeometry(0, 0, W, H);
    b->setCaption(QString());
    auto *other = new xpButton(&window);
    other->setGeometry(0, 30, W, H);
    showActive(&window);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    xpButton::setPointerProbe([b] { return b; });
    // Looks are combined by matching substrings: "hover+focus" both contains "focus" and starts
    // with "hover", so it gets focus and hover; "focus-noring" gets focus and then loses the ring.
    if (look.contains(QLatin1String("focus"))) {
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
    }
    if (look == QLatin1String("focus-noring"))
        b->setFocusRing(false);
    if (look.startsWith(QLatin1String("hover")))
        hoverOver(b);
    if (look == QLatin1String("default"))
        b->setDefault(true);
    if (look == QLatin1String("pressed"))
        sendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
    if (look == QLatin1String("disabled"))
        b->setButtonEnabled(false);

    QCOMPARE(pixel(b->grab().toImage(), point.x(), point.y()), expected);
}

// At each corner the corner pixel and its two straight neighbours are cut, while the diagonal
// pixel such as (1,1) and the third pixel along each edge stay in the shape.
void TestXpButton::cutCorners_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    const QPoint cut[] = {{0, 0},     {1, 0},         {0, 1},         {W - 2, 0},     {W - 1, 0},     {W - 1, 1},
                          {0, H - 1}, {1, H - 1},     {0, H - 2},     {W - 2, H - 1}, {W - 1, H - 1}, {W - 1, H - 2}};
    for (const QPoint &pt : cut)
        QTest::addRow("cut %d,%d", pt.x(), pt.y()) << pt << false;
    const QPoint kept[] = {{2, 0}, {1, 1}, {0, 2}, {W - 3, 0}, {W - 2, 1}, {W - 1, 2}, {2, H - 1}, {0, H - 3}};
    for (const QPoint &pt : kept)
        QTest::addRow("kept %d,%d", pt.x(), pt.y()) << pt << true;
}

// The button sits at (0,0), so one point addresses both grabs. Inside the mask the window shows
// the button's own pixel; outside it shows the window's background colour.
void TestXpButton::cutCorners()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);

    QWidget window;
    xpButton &b = *showAlone(window, W, H);
    QCOMPARE(b.mask().contains(point), inside);
    // Where the shape is cut the window behind shows through.
    const QImage whole = window.grab().toImage();
    const QColor own(b.grab().toImage().pixel(point));
    QCOMPARE(QColor(whole.pixel(point)), inside ? own : window.palette().color(QPalette::Window));
}

// A caption wider than the space must break onto at least two lines, stay within the width and be
// centred within two pixels horizontally and vertically.
void TestXpButton::captionWraps()
{
    QWidget window;
    xpButton &b = *showAlone(window, 80, 50);
    b.setCaption(QStringLiteral("Remote Scheduling"));
    const QFontMetrics fm(b.font());
    // Measured within 77 pixels (left 1 to right width - 2).
    QVERIFY(fm.horizontalAdvance(b.Caption()) > 77);
    const QRect r = b.captionRect();
    QVERIFY2(r.height() >= 2 * fm.height(), "the caption breaks onto a second line");
    QVERIFY(r.width() <= 77);
    // Centred: the margins left and right differ by the truncation at most.
    QVERIFY(qAbs(r.left() - (b.width() - 1 - r.right())) <= 2);
    QVERIFY(qAbs(r.top() - (b.height() - 1 - r.bottom())) <= 2);
}

void TestXpButton::oneLineCaptionDrawnWhole_data()
{
    QTest::addColumn<QString>("caption");
    // Captions whose measured width is a whole pixel less than the drawn line needs.
    QTest::newRow("refresh") << "&Refresh List";
    QTest::newRow("schedule") << "&Schedule";
    QTest::newRow("exit") << "E&xit";
    QTest::newRow("list") << "&List PCs in Domain";
}

// The "&" marks are removed before measuring because they are not drawn. The static captionInk
// lays the caption out for the given font and size, with no widget involved.
void TestXpButton::oneLineCaptionDrawnWhole()
{
    QFETCH(QString, caption);
    QFont font = QApplication::font();
    const QSize size(180, 28);
    const QFontMetrics fm(font);
    QString plain = caption;
    plain.remove(u'&');
    QVERIFY(fm.horizontalAdvance(plain) < size.width() - 3); // it fits on one line
    // Its ink is one line high, and as wide as the whole text: no word went to a cut-off line.
    const QRect ink = xpButton::captionInk(font, size, caption);
    QVERIFY2(ink.height() <= fm.height(), qPrintable(QStringLiteral("ink %1 high").arg(ink.height())));
    // An ink width of at least the advance minus 4 shows that the whole caption was drawn, with no
    // word pushed onto a line that gets cut off.
    QVERIFY2(ink.width() >= fm.horizontalAdvance(plain) - 4, qPrintable(QStringLiteral("ink %1 wide").arg(ink.width())));
}

// Traced rules: the first single "&" followed by a character gives that character in lower case;
// "&&" is a literal ampersand and is skipped; an "&" with nothing after it gives none. So "A&&B&C"
// skips "&&" and yields "c".
void TestXpButton::accessKeys_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");

    QTest::newRow("mark first") << "&Schedule" << "s";
    QTest::newRow("mark inside") << "Re&mote" << "m";
    QTest::newRow("upper case folded") << "Cancel / &Quit" << "q";
    QTest::newRow("no mark") << "Keybrd" << "";
    QTest::newRow("too short") << "&" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("mark last") << "Done&" << "";
    QTest::newRow("doubled only") << "A&&B" << "";
    QTest::newRow("doubled then mark") << "A&&B&C" << "c";
    QTest::newRow("doubled twice") << "A&&B&&C" << "";
    QTest::newRow("doubled then trailing") << "A&&B&" << "";
    QTest::newRow("only first mark counts") << "&One &Two" << "o";
}

void TestXpButton::accessKeys()
{
    QFETCH(QString, caption);
    QFETCH(QString, key);

    xpButton b;
    b.setCaption(caption);
    // accessKey returns a null QChar when there is none, which is mapped to an empty string to
    // match the empty rows.
    QCOMPARE(b.accessKey().isNull() ? QString() : QString(b.accessKey()), key);
}

void TestXpButton::accessKeyClicks()
{
    Row row;
    showActive(&row.window);
    QSignalSpy first(row.first, &xpButton::Click);
    QSignalSpy last(row.last, &xpButton::Click);
    // Alt+C is sent to the window, not to a button, and must click only "&Cancel / Quit", never
    // "&Schedule".
    QTest::keyClick(&row.window, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(last.count(), 1);
    QCOMPARE(first.count(), 0);
}

void TestXpButton::enterPressesTheFocusedButton()
{
    // Enter is the remote's OK: the focused button takes it, even beside a default button; from
    // a control that is no button it goes to the default one.
    Row row;
    auto *box = new QLineEdit(&row.window);
    row.window.layout()->addWidget(box);
    row.last->setDefault(true);
    row.showWithFocusOnMiddle();
    QSignalSpy middle(row.middle, &xpButton::Click);
    QSignalSpy last(row.last, &xpButton::Click);
    // The focused middle button takes Return even though the last button is the default; the line
    // edit's Return then reaches the default.
    QTest::keyClick(row.middle, Qt::Key_Return);
    QCOMPARE(middle.count(), 1);
    QCOMPARE(last.count(), 0);
    QTest::keyClick(row.middle, Qt::Key_Enter);
    QCOMPARE(middle.count(), 2);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(last.count(), 1);
    QCOMPARE(middle.count(), 2);
}

// The press alone changes the look but raises no Click. The release raises one Click. MouseDown
// fires once with 1 for the left button, and the resting look comes back.
void TestXpButton::leftClickRaisesOneClick()
{
    Lone lone;
    const QImage before = lone.b->grab().toImage();
    lone.mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    QCOMPARE(lone.clicks.count(), 0);
    QVERIFY(lone.b->grab().toImage() != before);
    lone.mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(lone.clicks.count(), 1);
    QCOMPARE(lone.downs.count(), 1);
    QCOMPARE(lone.downs.first().at(0).toInt(), 1);
    // The look before the press is back.
    QCOMPARE(lone.b->grab().toImage(), before);
}

void TestXpButton::doubleClickRaisesOneClick()
{
    Lone lone;
    lone.mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    lone.mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    // Qt sends a double-click event in place of the second press. The button treats it as a press,
    // so MouseDown fires twice, yet the pair still yields just one Click.
    lone.mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    // The second press shows the pressed look again.
    QCOMPARE(pixel(lone.b->grab().toImage(), W / 2, 1), QColor(176, 176, 167));
    lone.mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(lone.clicks.count(), 1);
    QCOMPARE(lone.downs.count(), 2);
}

// A right press leaves the look unchanged and raises no Click, but MouseDown still reports it,
// with 2.
void TestXpButton::rightClickIsIgnored()
{
    Lone lone;
    const QImage before = lone.b->grab().toImage();
    lone.mouse(QEvent::MouseButtonPress, Qt::RightButton);
    QCOMPARE(lone.b->grab().toImage(), before);
    lone.mouse(QEvent::MouseButtonRelease, Qt::RightButton);
    QCOMPARE(lone.clicks.count(), 0);
    // The host still hears about the press.
    QCOMPARE(lone.downs.count(), 1);
    QCOMPARE(lone.downs.first().at(0).toInt(), 2);
}

// While Space is down the top edge takes the pressed colour and no Click is raised yet. The
// release raises one Click and returns the edge to the focus ring's colour, the same one the
// "focus top" look checks.
void TestXpButton::spacePresses()
{
    Row row;
    row.showWithFocusOnMiddle();
    QSignalSpy clicks(row.middle, &xpButton::Click);

    QTest::keyPress(row.middle, Qt::Key_Space);
    QCOMPARE(pixel(row.middle->grab().toImage(), W / 2, 1), QColor(176, 176, 167));
    QCOMPARE(clicks.count(), 0);
    QTest::keyRelease(row.middle, Qt::Key_Space);
    QCOMPARE(clicks.count(), 1);
    // Released into the focus ring.
    QCOMPARE(pixel(row.middle->grab().toImage(), W / 2, 1), QColor(206, 231, 255));
}

// A release of some other key raises nothing. Pressing another key while Space is held cancels the
// press, so the later Space release raises nothing either.
void TestXpButton::spaceThenOtherKeyRelease()
{
    Row row;
    row.showWithFocusOnMiddle();
    QSignalSpy clicks(row.middle, &xpButton::Click);

    QTest::keyPress(row.middle, Qt::Key_Space);
    QTest::keyRelease(row.middle, Qt::Key_A);
    QCOMPARE(clicks.count(), 0);
    // Space down, another key down: the release of Space is no longer a press of this button.
    QTest::keyPress(row.middle, Qt::Key_A);
    QTest::keyRelease(row.middle, Qt::Key_Space);
    QCOMPARE(clicks.count(), 0);
}

void TestXpButton::arrowsMoveFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("forward");
    QTest::newRow("right") << int(Qt::Key_Right) << true;
    QTest::newRow("down") << int(Qt::Key_Down) << true;
    QTest::newRow("left") << int(Qt::Key_Left) << false;
    QTest::newRow("up") << int(Qt::Key_Up) << false;
}

// Right and Down move the focus forward to the last button, and Left and Up move it back to the
// first.
void TestXpButton::arrowsMoveFocus()
{
    QFETCH(int, key);
    QFETCH(bool, forward);

    Row row;
    row.showWithFocusOnMiddle();
    QSignalSpy keyDowns(row.middle, &xpButton::KeyDown);
    QTest::keyClick(row.middle, Qt::Key(key));
    QTRY_COMPARE(QApplication::focusWidget(), forward ? row.last : row.first);
    // The host sees the classic key code: Left 37, Up 38, Right 39, Down 40.
    QCOMPARE(keyDowns.count(), 1);
    // Qt's Left, Up, Right and Down key values are consecutive, so Right gives 37 + 2 = 39.
    QCOMPARE(keyDowns.first().at(0).toInt(), 37 + (key - Qt::Key_Left));
}

// A mouse click, Alt+S (the first button's access key) and accessiblePress are each tried, and
// none of them may raise Click.
void TestXpButton::disabledButtonIgnoresInput()
{
    Row row;
    row.showWithFocusOnMiddle();
    row.first->setButtonEnabled(false);
    QVERIFY(!row.first->Enabled());
    QSignalSpy clicks(row.first, &xpButton::Click);

    QTest::mouseClick(row.first, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(&row.window, Qt::Key_S, Qt::AltModifier);
    row.first->accessiblePress();
    QCOMPARE(clicks.count(), 0);
    // It takes no focus either: Left from the middle button wraps past it to the last one.
    QTest::keyClick(row.middle, Qt::Key_Left);
    QTRY_COMPARE(QApplication::focusWidget(), row.last);
    // The disabled button shows the same face colour that the "disabled face" look checks.
    QCOMPARE(pixel(row.first->grab().toImage(), 4, 10), QColor(216, 216, 210));
}

// Each button owns one QTimer named "OverTimer". Hover is decided by the probe, which here returns
// whatever "under" points to.
void TestXpButton::hoverWatchRunsOnlyWhileOver()
{
    Row row;
    showActive(&row.window);
    QWidget *under = nullptr;
    xpButton::setPointerProbe([&under] { return under; });
    auto runningTimers = [&row] {
        int running = 0;
        for (QTimer *t : row.window.findChildren<QTimer *>(QStringLiteral("OverTimer")))
            running += t->isActive() ? 1 : 0;
        return running;
    };
    QCOMPARE(row.window.findChildren<QTimer *>(QStringLiteral("OverTimer")).size(), 3);
    QCOMPARE(runningTimers(), 0);

    QSignalSpy over(row.middle, &xpButton::MouseOver);
    QSignalSpy out(row.middle, &xpButton::MouseOut);
    // Entering the button raises MouseOver once and starts that button's timer alone; a second
    // move over it changes nothing.
    under = row.middle;
    hoverOver(row.middle);
    QCOMPARE(over.count(), 1);
    QCOMPARE(runningTimers(), 1);
    // Further moves over the button change nothing.
    hoverOver(row.middle);
    QCOMPARE(over.count(), 1);
    QCOMPARE(pixel(row.middle->grab().toImage(), W / 2, 1), QColor(255, 243, 206));

    // With nothing under the pointer, the running timer notices on a later tick, raises MouseOut,
    // stops itself and clears the hover. The top edge then returns to the resting white.
    under = nullptr;
    QTRY_COMPARE(out.count(), 1);
    QCOMPARE(runningTimers(), 0);
    QVERIFY(!row.middle->isHovered());
    QCOMPARE(pixel(row.middle->grab().toImage(), W / 2, 1), QColor(255, 255, 255));
}

void TestXpButton::accessibleButton()
{
    Row row;
    // "&&" becomes a literal "&" in the accessible name, and "&J" gives the Alt+J binding while
    // its mark is dropped from the name.
    row.middle->setCaption(QStringLiteral("Tom && &Jerry"));
    showActive(&row.window);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row.middle);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Tom & Jerry"));
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{QStringLiteral("Alt+J")});

    QSignalSpy clicks(row.middle, &xpButton::Click);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.count(), 1);

    QAccessibleInterface *first = QAccessible::queryAccessibleInterface(row.first);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Schedule"));

    // A name given for screen readers wins over the caption, also when the caption changes.
    row.middle->setAccessibleName(QStringLiteral("Cartoon"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Cartoon"));
    row.middle->setCaption(QStringLiteral("Tom"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Cartoon"));
    row.middle->setAccessibleName(QString());
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Tom"));
}

// QTEST_MAIN builds the QApplication and runs cleanup after every test slot.
QTEST_MAIN(TestXpButton)
#include "tst_xpbutton.moc"
