#include "qvkey.h"

#include "remotekeys.h"
#include "xpbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int KeyCount = 36;
constexpr int UpChar = 58;   // ":"
constexpr int DownChar = 59; // ";"

// Tab indexes of the controls after the character keys.
enum TabIndex : int { Clr = 36, Spc = 37, Del = 38, Done = 39, Cancel = 40 };

QRect twips(int left, int top, int width, int height)
{
    return QRect(left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel);
}

// Gives keys of one kind the largest font, 12 pixels at most, at which every caption's glyphs lie
// on the face of its key. The keys draw their frame and edge lines over the caption, and on keys
// 15 pixels high a caption a row too high or too low loses the strokes that tell "T" from "I" or
// "7" from "1". Where the glyphs land depends on the typeface and on the desktop's font hinting,
// so it is measured rather than assumed. The looks at rest count: while a key is held its caption
// sits a pixel lower, and a descender may lose its last row for that moment.
void fitKeyFont(const QList<xpButton *> &keys)
{
    constexpr int Largest = 12; // pixels
    constexpr int Smallest = 6; // pixels
    QFont font = keys.first()->font();
    for (int pixels = Largest;; --pixels) {
        font.setPixelSize(pixels);
        const bool fits = std::all_of(keys.cbegin(), keys.cend(), [&font](const xpButton *key) {
            const QRect ink = xpButton::captionInk(font, key->size(), key->Caption());
            return ink.isNull() || xpButton::faceRect(key->size()).contains(ink);
        });
        if (fits || pixels == Smallest)
            break;
    }
    for (xpButton *key : keys)
        key->setButtonFont(font);
}

// Steps through the tab order (negative = backward) that ":" and ";" make from the control with
// the given tab index: the key above or below, and from the bottom rows to the editing keys.
int rowJump(int tabIndex, int keyAscii)
{
    const bool up = keyAscii == UpChar;
    if (tabIndex < KeyCount) {
        if (up)
            return tabIndex < 4 ? -(tabIndex + 1) : -4;
        return tabIndex == KeyCount - 1 ? 3 : 4;
    }
    switch (tabIndex) {
    case Clr: return up ? -3 : 3;
    case Spc: return up ? -3 : 2;
    case Del: return up ? -3 : 1;
    case Done: return up ? -2 : 2;
    case Cancel: return up ? -3 : 1;
    default: return 0;
    }
}

} // namespace

const QString qvkey::CancelText = QStringLiteral("cancelkeyboard");

qvkey::qvkey(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qvkey"));
    setWindowTitle(QStringLiteral("QV Keyboard"));
    // The title box's font; each kind of key takes the largest size of it that fits (fitKeyFont).
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(10);
    setFont(f);
    // Client area: Text1 is the widest control; below "Done" the left margin repeats (pixels).
    setFixedSize(2055 / TwipsPerPixel, (2880 + 255 + 120) / TwipsPerPixel);

    // Created in tab order, so the focus chain is the designed one and wraps from Text1 to "A".
    for (int i = 0; i < KeyCount; ++i) {
        auto *key = new xpButton(this);
        key->setObjectName(QStringLiteral("xpButton1_%1").arg(i));
        key->setGeometry(twips(120 + 480 * (i % 4), 360 + 240 * (i / 4), 405, 225));
        connect(key, &xpButton::Click, this, [this, i] { xpButton1_Click(i); });
        connect(key, &xpButton::KeyPress, this, [this, i](int keyAscii) { xpButton1_KeyPress(i, keyAscii); });
        xpButton1.append(key);
    }
    auto makeButton = [this](const char *name, const QString &caption, const QRect &geometry, int tabIndex) {
        auto *button = new xpButton(this);
        button->setObjectName(QLatin1String(name));
        button->setCaption(caption);
        button->setGeometry(geometry);
        connect(button, &xpButton::KeyPress, this,
                [this, tabIndex](int keyAscii) { editKey_KeyPress(tabIndex, keyAscii); });
        return button;
    };
    xpButton2 = makeButton("xpButton2", QStringLiteral("Clr"), twips(120, 2520, 615, 255), Clr);
    xpButton3 = makeButton("xpButton3", QStringLiteral("Spc"), twips(720, 2520, 615, 255), Spc);
    xpButton4 = makeButton("xpButton4", QStringLiteral("Del"), twips(1320, 2520, 615, 255), Del);
    xpButton5 = makeButton("xpButton5", QStringLiteral("Done"), twips(120, 2880, 1215, 255), Done);
    xpButton6 = makeButton("xpButton6", QStringLiteral("Cancel"), twips(1320, 2880, 615, 255), Cancel);
    // Read aloud as words, not as the letters of their short captions.
    xpButton2->setAccessibleName(QStringLiteral("Clear"));
    xpButton3->setAccessibleName(QStringLiteral("Space"));
    xpButton4->setAccessibleName(QStringLiteral("Delete"));
    xpButton5->setToolTip(QStringLiteral("Exit and Insert the new Title"));
    xpButton6->setToolTip(QStringLiteral("Exit without saving Title change"));
    connect(xpButton2, &xpButton::Click, this, &qvkey::xpButton2_Click);
    connect(xpButton3, &xpButton::Click, this, &qvkey::xpButton3_Click);
    connect(xpButton4, &xpButton::Click, this, &qvkey::xpButton4_Click);
    connect(xpButton5, &xpButton::Click, this, &qvkey::xpButton5_Click);
    connect(xpButton6, &xpButton::Click, this, &qvkey::xpButton6_Click);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(0, 0, 2055, 285));
    // No label names the box; what it holds is the recording's title.
    Text1->setAccessibleName(QStringLiteral("Title"));
    Text1->installEventFilter(this);

    QList<QWidget *> tabOrder(xpButton1.cbegin(), xpButton1.cend());
    tabOrder << xpButton2 << xpButton3 << xpButton4 << xpButton5 << xpButton6 << Text1;
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    Form_Load();
    fitKeyFont(xpButton1);
    fitKeyFont({xpButton2, xpButton3, xpButton4, xpButton5, xpButton6});
    xpButton1.first()->setFocus();
    qvpvr::remotekeys::attach(this);
}

void qvkey::Form_Load()
{
    // "A" to "Z", then "0" to "9".
    for (int i = 0; i < KeyCount; ++i)
        xpButton1[i]->setCaption(QString(QChar(i < 26 ? 65 + i : i + 22)));
}

void qvkey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Opened 300 twips lower than placed, clear of the title box of the dialog beneath.
    if (!event->spontaneous())
        move(pos() + QPoint(0, 300 / TwipsPerPixel));
}

bool qvkey::editTitle(QWidget *parent, QString &title)
{
    qvkey keyboard(parent);
    keyboard.Text1->setText(title);
    qvpvr::remotekeys::runModal(keyboard);
    const QString typed = keyboard.Text1->text();
    if (typed == CancelText)
        return false;
    title = typed;
    return true;
}

void qvkey::reject()
{
    Text1->setText(CancelText);
    QDialog::reject();
}

void qvkey::xpButton1_Click(int index)
{
    Text1->setText(Text1->text() + xpButton1[index]->Caption());
}

void qvkey::xpButton2_Click()
{
    Text1->clear();
}

void qvkey::xpButton3_Click()
{
    Text1->setText(Text1->text() + u' ');
}

void qvkey::xpButton4_Click()
{
    Text1->setText(Text1->text().chopped(qMin<qsizetype>(1, Text1->text().size())));
}

void qvkey::xpButton5_Click()
{
    accept();
}

void qvkey::xpButton6_Click()
{
    reject();
}

void qvkey::xpButton1_KeyPress(int index, int keyAscii)
{
    editKey_KeyPress(index, keyAscii);
}

void qvkey::editKey_KeyPress(int tabIndex, int keyAscii)
{
    if (keyAscii == UpChar || keyAscii == DownChar)
        sendArrowSteps(rowJump(tabIndex, keyAscii));
}

void qvkey::sendArrowSteps(int steps)
{
    // Each arrow goes to whichever control has the focus by then, and every button turns it into
    // one step through the tab order, just as a remote's arrow presses would.
    const Qt::Key key = steps < 0 ? Qt::Key_Left : Qt::Key_Right;
    for (int i = 0; i < std::abs(steps); ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused || focused->window() != this)
            return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(focused, &release);
    }
}

bool qvkey::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // A navigation character never reaches the title: it only moves on, wrapping to "A".
        if (text == QLatin1String(":") || text == QLatin1String(";")) {
            focusNextPrevChild(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
