// The on-screen keyboard driven the way a remote drives it: arrow keys, Space, and the two
// navigation characters ":" and ";"; and the contract with the dialogs that open it.
#include "qvkey.h"
#include "remotewalk.h"
#include "xpbutton.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Shows the window, waits until it is exposed, then activates it and waits for activation, because
// the keystrokes and focus checks below go through QApplication::focusWidget, which follows the
// active window. A failed QVERIFY here returns only from this helper; the failure is still
// recorded and the caller carries on.
void showActive(QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Gives a printable name even when nothing has the focus, so QTRY_COMPARE on names never
// dereferences null and a failure shows "(none)".
QString focusedName()
{
    return focused() ? focused()->objectName() : QStringLiteral("(none)");
}

// One key stroke of the remote, to whatever has the focus.
void press(Qt::Key key)
{
    QTest::keyClick(focused(), key);
}

// The char overload sends the key together with its text, which is how ":" and ";" reach the
// keyboard as characters rather than as bare key codes.
void press(char character)
{
    QTest::keyClick(focused(), character);
}

// Looks the control up by object name, which searches all descendants. QVERIFY2 prints the name
// when it is missing. QTRY_COMPARE then polls until the focus has arrived rather than checking
// only once.
void focusOn(qvkey &k, const QString &name)
{
    auto *w = k.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    w->setFocus();
    QTRY_COMPARE(focusedName(), name);
}

// The pixels where two renderings of the same key differ.
QRect difference(const QImage &a, const QImage &b)
{
    // Grows the bounding box of every pixel that differs, starting from a null QRect, which
    // QRect's |= treats as empty. Differences at (4,5) and (9,7) give QRect(4,5,6,3), and
    // identical images give an empty rect. Both images are expected to be the same size, as two
    // grabs of one key are.
    QRect diff;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                diff |= QRect(x, y, 1, 1);
        }
    }
    return diff;
}

// Where a key's caption leaves ink. The disabled look draws only the outermost frame over the
// caption, so glyphs that the edge lines of the other looks would hide show up there.
QRect captionInk(xpButton *key)
{
    // Grabs the disabled key once with its caption and once without it, then puts the caption back
    // and re-enables the key, so later grabs see it with its caption and enabled. Only the caption
    // changes between the two grabs, so their difference is the caption's ink alone.
    const QString caption = key->Caption();
    key->setButtonEnabled(false);
    const QImage withCaption = key->grab().toImage();
    key->setCaption(QString());
    const QImage bare = key->grab().toImage();
    key->setCaption(caption);
    key->setButtonEnabled(true);
    return difference(withCaption, bare);
}

// The part of a key that the frame (outermost row and column) and the edge and ring lines (the
// next two rows and columns on each side) leave uncovered.
QRect face(const xpButton *key)
{
    // For a 27x15 letter key this is QRect(3,3,21,9), which covers columns 3 to 23 and rows 3 to
    // 11.
    return QRect(3, 3, key->width() - 6, key->height() - 6);
}

// Returns the first child key whose caption matches. qFatal ends the whole process when there is
// none, so callers never receive null.
xpButton *keyWithCaption(qvkey &k, const QString &caption)
{
    for (xpButton *key : k.findChildren<xpButton *>()) {
        if (key->Caption() == caption)
            return key;
    }
    qFatal("no key %s", qPrintable(caption));
}

} // namespace

// Each private slot is one test, and a slot named *_data supplies the rows for the slot of the
// same name. Every test builds its own qvkey, so no state carries over from one test to the next.
class TestQvkey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout();
    void captionsLieOnTheFace_data();
    void captionsLieOnTheFace();
    void accessibleNames_data();
    void accessibleNames();
    void startsOnA();
    void typingATitle();
    void editKeys_data();
    void editKeys();
    void rowJumps_data();
    void rowJumps();
    void navigationCharactersNeverReachTheTitle();
    void editTitle_data();
    void editTitle();
    void remoteReachesEveryControl();
    void enterTypesTheFocusedKey();
};

void TestQvkey::layout()
{
    qvkey k;
    QCOMPARE(k.windowTitle(), QStringLiteral("QV Keyboard"));
    QCOMPARE(k.xpButton1.size(), 36);
    // 15 twips to the pixel.
    QCOMPARE(k.xpButton1[0]->geometry(), QRect(8, 24, 27, 15));
    // These positions imply four keys to a row, 32 pixels apart, with rows 16 pixels apart. Index
    // 7 is row 1, column 3: x = 8 + 3*32 = 104 and y = 24 + 16 = 40. Index 35 is row 8, column 3:
    // y = 24 + 8*16 = 152.
    QCOMPARE(k.xpButton1[7]->geometry(), QRect(104, 40, 27, 15));
    QCOMPARE(k.xpButton1[35]->geometry(), QRect(104, 152, 27, 15));
    QCOMPARE(k.xpButton2->geometry(), QRect(8, 168, 41, 17));
    QCOMPARE(k.xpButton4->geometry(), QRect(88, 168, 41, 17));
    QCOMPARE(k.xpButton5->geometry(), QRect(8, 192, 81, 17));
    QCOMPARE(k.xpButton6->geometry(), QRect(88, 192, 41, 17));
    QCOMPARE(k.Text1->geometry(), QRect(0, 0, 137, 19));

    // Indexes 0 to 25 hold A to Z and indexes 26 to 35 hold 0 to 9, so the digit d sits at index
    // 26 + d.
    QCOMPARE(k.xpButton1[0]->Caption(), QStringLiteral("A"));
    QCOMPARE(k.xpButton1[25]->Caption(), QStringLiteral("Z"));
    QCOMPARE(k.xpButton1[26]->Caption(), QStringLiteral("0"));
    QCOMPARE(k.xpButton1[35]->Caption(), QStringLiteral("9"));
    // Each array key is also findable by the object name "xpButton1_<index>", which the data rows
    // below rely on.
    QCOMPARE(k.findChild<xpButton *>(QStringLiteral("xpButton1_12")), k.xpButton1[12]);
    QCOMPARE(k.xpButton3->Caption(), QStringLiteral("Spc"));
    QCOMPARE(k.xpButton5->toolTip(), QStringLiteral("Exit and Insert the new Title"));
    QCOMPARE(k.xpButton6->toolTip(), QStringLiteral("Exit without saving Title change"));

    // Every caption fits inside the frame of its small key.
    k.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k));
    // The caption box has to stay within column 1 and column width - 3, and within rows 0 to
    // height - 1. For a 27x15 key that means right <= 24 and bottom <= 14.
    for (xpButton *b : k.findChildren<xpButton *>()) {
        const QRect r = b->captionRect();
        QVERIFY2(r.left() >= 1 && r.right() <= b->width() - 3 && r.top() >= 0 && r.bottom() <= b->height() - 1,
                 qPrintable(b->Caption()));
    }
}

void TestQvkey::captionsLieOnTheFace_data()
{
    // Hinting moves glyphs by a pixel row, enough to put a stroke under an edge line; desktops
    // commonly hint lightly (vertically only).
    QTest::addColumn<QFont::HintingPreference>("hinting");
    QTest::newRow("default hinting") << QFont::PreferDefaultHinting;
    QTest::newRow("no hinting") << QFont::PreferNoHinting;
    QTest::newRow("vertical hinting") << QFont::PreferVerticalHinting;
    QTest::newRow("full hinting") << QFont::PreferFullHinting;
}

// Every key is checked under each hinting preference, because hinting can move a glyph by a pixel
// row.
void TestQvkey::captionsLieOnTheFace()
{
    QFETCH(QFont::HintingPreference, hinting);
    const QFont applicationFont = QApplication::font();
    // The scope guard puts the application font back even when a QVERIFY leaves the test early, so
    // the next row and the next test start from the usual font.
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(applicationFont); });
    QFont hinted = applicationFont;
    hinted.setHintingPreference(hinting);
    QApplication::setFont(hinted);

    // The keyboard is built only after the hinted font is set, so its keys inherit that font; the
    // check on each key confirms this.
    qvkey k;
    k.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k));
    for (xpButton *key : k.findChildren<xpButton *>()) {
        QCOMPARE(key->font().hintingPreference(), hinting);
        const QRect ink = captionInk(key);
        // A caption that leaves no ink fails here, before the containment check, which an empty
        // rect would pass without testing anything.
        QVERIFY2(!ink.isEmpty(), qPrintable(key->Caption()));
        QVERIFY2(face(key).contains(ink), qPrintable(QStringLiteral("%1: ink %2,%3 to %4,%5 on a %6x%7 key")
                                                           .arg(key->Caption())
                                                           .arg(ink.left())
                                                           .arg(ink.top())
                                                           .arg(ink.right())
                                                           .arg(ink.bottom())
                                                           .arg(key->width())
                                                           .arg(key->height())));
    }
    // Still big enough to read.
    QVERIFY(captionInk(k.xpButton1[4]).height() >= 7); // "E"

    // Captions that differ only in their top or bottom strokes look different at rest.
    const std::pair<const char *, const char *> alike[] = {{"T", "I"}, {"E", "F"}, {"7", "1"}, {"O", "Q"}};
    // Each pair is grabbed enabled and at rest. The two images must differ, so the strokes that
    // tell the pair apart cannot be lost under the edge lines.
    for (const auto &[first, second] : alike) {
        const QImage a = keyWithCaption(k, QLatin1String(first))->grab().toImage();
        const QImage b = keyWithCaption(k, QLatin1String(second))->grab().toImage();
        QVERIFY2(a != b, qPrintable(QStringLiteral("%1 and %2 look the same").arg(first, second)));
    }
}

// Each row gives an object name, the accessible role it must report and its accessible name. For
// Clr, Spc and Del the name is spelled out instead of being the caption.
void TestQvkey::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("title box") << "Text1" << QAccessible::EditableText << "Title";
    QTest::newRow("letter") << "xpButton1_0" << QAccessible::Button << "A";
    QTest::newRow("digit") << "xpButton1_35" << QAccessible::Button << "9";
    QTest::newRow("Clr") << "xpButton2" << QAccessible::Button << "Clear";
    QTest::newRow("Spc") << "xpButton3" << QAccessible::Button << "Space";
    QTest::newRow("Del") << "xpButton4" << QAccessible::Button << "Delete";
    QTest::newRow("Done") << "xpButton5" << QAccessible::Button << "Done";
    QTest::newRow("Cancel") << "xpButton6" << QAccessible::Button << "Cancel";
}

// The keyboard is shown before the query so the accessible interface describes a live, laid-out
// widget.
void TestQvkey::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    qvkey k;
    k.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k));
    auto *w = k.findChild<QWidget *>(control);
    QVERIFY(w);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

// The keyboard has to put the focus on "A" by itself once it is active, without being told where
// to put it.
void TestQvkey::startsOnA()
{
    qvkey k;
    showActive(&k);
    QTRY_COMPARE(focused(), k.xpButton1[0]);
    // Back from "A" wraps to the text box, forward from there wraps to "A" again.
    press(Qt::Key_Left);
    QTRY_COMPARE(focused(), k.Text1);
    press(Qt::Key_Tab);
    QTRY_COMPARE(focused(), k.xpButton1[0]);
}

// Traced: Space types A, Right moves to B and Space types B. Eight ";" presses step B's index 1 by
// fours to 33 ("7"), and the ninth lands on Spc. ":" goes up to 34 ("8") and Down moves forward to
// 35. The focus checks use plain QCOMPARE, so each move has to finish within its key event.
void TestQvkey::typingATitle()
{
    qvkey k;
    showActive(&k);
    QTRY_COMPARE(focused(), k.xpButton1[0]);

    press(Qt::Key_Space); // A
    press(Qt::Key_Right);
    press(Qt::Key_Space); // B
    for (int i = 0; i < 9; ++i)
        press(';'); // down the column of "B" to "7", then to "Spc"
    QCOMPARE(focused(), k.xpButton3);
    press(Qt::Key_Space);
    press(':'); // up to "8"
    press(Qt::Key_Down);
    QCOMPARE(focused(), k.xpButton1[35]);
    press(Qt::Key_Space); // 9
    QCOMPARE(k.Text1->text(), QStringLiteral("AB 9"));

    press(';'); // "Del"
    press(';'); // "Done"
    QCOMPARE(focused(), k.xpButton5);
    // Done must both close the dialog with Accepted and keep the typed text in Text1.
    press(Qt::Key_Space);
    QTRY_VERIFY(!k.isVisible());
    QCOMPARE(k.result(), int(QDialog::Accepted));
    QCOMPARE(k.Text1->text(), QStringLiteral("AB 9"));
}

// Each row gives the text before the press, the key's object name and the text expected after it.
// "Del on empty" checks that deleting from an empty title leaves it empty.
void TestQvkey::editKeys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("after");

    QTest::newRow("letter") << "AB" << "xpButton1_25" << "ABZ";
    QTest::newRow("first digit") << "AB" << "xpButton1_26" << "AB0";
    QTest::newRow("last digit") << "AB" << "xpButton1_35" << "AB9";
    QTest::newRow("Clr") << "AB" << "xpButton2" << "";
    QTest::newRow("Spc") << "AB" << "xpButton3" << "AB ";
    QTest::newRow("Del") << "AB" << "xpButton4" << "A";
    QTest::newRow("Del on empty") << "" << "xpButton4" << "";
}

// The text is set before the window is shown. After Space the dialog must still be visible, so
// none of these keys closes it.
void TestQvkey::editKeys()
{
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QString, after);

    qvkey k;
    k.Text1->setText(before);
    showActive(&k);
    focusOn(k, key);
    press(Qt::Key_Space);
    QCOMPARE(k.Text1->text(), after);
    QVERIFY(k.isVisible());
}

// These rows follow the four-column grid: ":" goes up four indexes and ";" goes down four, so F
// (5) and B (1) swap. From the top row ":" goes to Text1, and from Text1 both characters go to A.
// The digits 6 to 9 (32 to 35) drop to Clr, Spc, Del and Del. From Clr, Spc or Del, ";" goes to
// Done. From Done or Cancel, ";" wraps to Text1 and ":" goes to Spc.
void TestQvkey::rowJumps_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<char>("character");
    QTest::addColumn<QString>("to");

    QTest::newRow("up from C to Text1") << "xpButton1_2" << ':' << "Text1";
    QTest::newRow("up from A to Text1") << "xpButton1_0" << ':' << "Text1";
    QTest::newRow("up from D to Text1") << "xpButton1_3" << ':' << "Text1";
    QTest::newRow("down from Text1 to A") << "Text1" << ';' << "xpButton1_0";
    QTest::newRow("up from Text1 to A") << "Text1" << ':' << "xpButton1_0";
    QTest::newRow("up from F to B") << "xpButton1_5" << ':' << "xpButton1_1";
    QTest::newRow("down from B to F") << "xpButton1_1" << ';' << "xpButton1_5";
    QTest::newRow("down from 6 to Clr") << "xpButton1_32" << ';' << "xpButton2";
    QTest::newRow("down from 7 to Spc") << "xpButton1_33" << ';' << "xpButton3";
    QTest::newRow("down from 8 to Del") << "xpButton1_34" << ';' << "xpButton4";
    QTest::newRow("down from 9 to Del") << "xpButton1_35" << ';' << "xpButton4";
    QTest::newRow("up from Del to 9") << "xpButton4" << ':' << "xpButton1_35";
    QTest::newRow("up from Clr to 7") << "xpButton2" << ':' << "xpButton1_33";
    QTest::newRow("down from Clr to Done") << "xpButton2" << ';' << "xpButton5";
    QTest::newRow("up from Spc to 8") << "xpButton3" << ':' << "xpButton1_34";
    QTest::newRow("down from Spc to Done") << "xpButton3" << ';' << "xpButton5";
    QTest::newRow("down from Del to Done") << "xpButton4" << ';' << "xpButton5";
    QTest::newRow("up from Done to Spc") << "xpButton5" << ':' << "xpButton3";
    QTest::newRow("down from Done to Text1") << "xpButton5" << ';' << "Text1";
    QTest::newRow("up from Cancel to Spc") << "xpButton6" << ':' << "xpButton3";
    QTest::newRow("down from Cancel to Text1") << "xpButton6" << ';' << "Text1";
}

void TestQvkey::rowJumps()
{
    QFETCH(QString, from);
    QFETCH(char, character);
    QFETCH(QString, to);

    qvkey k;
    showActive(&k);
    focusOn(k, from);
    press(character);
    QTRY_COMPARE(focusedName(), to);
}

// QLineEdit::setText leaves the cursor at the end, so typing "At" gives "NewsAt". The three
// navigation presses then move the focus, and the final comparison checks that none of them
// inserted a character.
void TestQvkey::navigationCharactersNeverReachTheTitle()
{
    qvkey k;
    k.Text1->setText(QStringLiteral("News"));
    showActive(&k);
    focusOn(k, QStringLiteral("Text1"));
    QTest::keyClicks(k.Text1, QStringLiteral("At"));
    QCOMPARE(k.Text1->text(), QStringLiteral("NewsAt"));
    press(';');
    QTRY_COMPARE(focused(), k.xpButton1[0]);
    press(':');
    QTRY_COMPARE(focused(), k.Text1);
    press(':');
    QTRY_COMPARE(focused(), k.xpButton1[0]);
    QCOMPARE(k.Text1->text(), QStringLiteral("NewsAt"));
}

// For "--AZ!", two Dels cut "Input Title Here" to "Input Title He", then A and Z append "AZ" and
// Done accepts, giving "Input Title HeAZ". The "T:" row expects Done on exactly that typed text to
// count as not taken, with the title left as it was.
void TestQvkey::editTitle_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("title");

    // Scripts: a letter presses that key, "-" is Del, "!" Done, "x" Cancel, "T:..." types into
    // Text1, "c" the close box, "e" Escape.
    QTest::newRow("Done at once") << "!" << true << "Input Title Here";
    QTest::newRow("Del and a key") << "--AZ!" << true << "Input Title HeAZ";
    QTest::newRow("Cancel after edits") << "--AZx" << false << "Input Title Here";
    QTest::newRow("cancelkeyboard typed and confirmed") << "T:cancelkeyboard!" << false << "Input Title Here";
    QTest::newRow("close box") << "ABc" << false << "Input Title Here";
    QTest::newRow("Escape") << "ABe" << false << "Input Title Here";
}

// qvkey::editTitle opens a modal dialog and blocks, so the script has to run from a timer that
// fires inside the dialog's event loop.
void TestQvkey::editTitle()
{
    QFETCH(QString, script);
    QFETCH(bool, taken);
    QFETCH(QString, title);

    bool scriptRan = false;
    bool leftOpen = false;
    QTimer driver;
    driver.setInterval(10);
    // The timer ticks every 10 ms until a visible qvkey is both the active modal widget and the
    // active window. It then stops itself, so the script runs exactly once.
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *k = qobject_cast<qvkey *>(QApplication::activeModalWidget());
        if (!k || !k->isVisible())
            return;
        // An inactive dialog is asked to activate, and the script waits for a later tick, because
        // focus and key clicks need the dialog to be the active window.
        if (QApplication::activeWindow() != k) {
            k->activateWindow();
            return;
        }
        driver.stop();
        auto pressOn = [](QWidget *w) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Space);
        };
        // For "T:cancelkeyboard!", mid(2) gives "cancelkeyboard!", chopped(1) types
        // "cancelkeyboard" into the cleared Text1, and the script shrinks to "!", which then
        // presses Done.
        if (script.startsWith(QLatin1String("T:"))) {
            k->Text1->setFocus();
            k->Text1->clear();
            QTest::keyClicks(k->Text1, script.mid(2).chopped(1));
            script = script.right(1);
        }
        for (QChar c : std::as_const(script)) {
            // Upper-case letters index the array from 'A', so only A to Z are valid here; a digit
            // has no script letter.
            if (c.isUpper())
                pressOn(k->xpButton1[c.unicode() - 'A']);
            else if (c == u'-')
                pressOn(k->xpButton4);
            else if (c == u'!')
                pressOn(k->xpButton5);
            else if (c == u'x')
                pressOn(k->xpButton6);
            else if (c == u'c')
                k->close();
            else if (c == u'e')
                QTest::keyClick(k->xpButton1[0], Qt::Key_Escape);
        }
        scriptRan = true;
        // A dialog still open after the script is forced shut with Rejected, so editTitle returns
        // and the test cannot hang. leftOpen then fails the row.
        if (k->isVisible()) {
            leftOpen = true;
            k->done(QDialog::Rejected);
        }
    });
    driver.start();

    QString dialogTitle = QStringLiteral("Input Title Here");
    // editTitle takes the title by reference and returns whether it was taken. The rows expect the
    // title to change only when the result is true.
    const bool result = qvkey::editTitle(nullptr, dialogTitle);
    QVERIFY(scriptRan);
    QVERIFY2(!leftOpen, "the keyboard should have closed itself");
    QCOMPARE(result, taken);
    QCOMPARE(dialogTitle, title);
}

// The remotewalk helper must return an empty list for the keyboard; when it does not, QCOMPARE
// prints whatever the helper listed.
void TestQvkey::remoteReachesEveryControl()
{
    qvkey k;
    k.show();
    k.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&k));
    QCOMPARE(qvpvr::test::remoteTraps(&k), QStringList());
}

// Both Return and the keypad's Enter are sent, each typing the key under the focus: A, then B
// after Right.
void TestQvkey::enterTypesTheFocusedKey()
{
    // The remote's OK types the key it stands on, as Space does.
    qvkey k;
    k.show();
    k.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&k));
    QCOMPARE(QApplication::focusWidget(), k.xpButton1.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(k.Text1->text(), QStringLiteral("AB"));
}

// QTEST_MAIN creates the QApplication that the widgets need and runs the slots in their declared
// order.
QTEST_MAIN(TestQvkey)
#include "tst_qvkey.moc"
