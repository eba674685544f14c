#pragma once
// The on-screen keyboard "QV Keyboard": a title typed with nothing but a TV remote, through a grid
// of letter and digit keys, editing keys and the two navigation characters ":" (up) and ";" (down).
// The schedule dialogs reach it through editTitle().
#include <QDialog>
#include <QList>

class QLineEdit;
class xpButton;

class qvkey : public QDialog
{
    Q_OBJECT
public:
    explicit qvkey(QWidget *parent = nullptr);

    // Text1 holding exactly this tells the caller that the user cancelled.
    static const QString CancelText; // "cancelkeyboard"

    // Puts the title into Text1, shows the keyboard modally and copies Text1 back into title
    // unless the user cancelled. Returns whether the title was taken; the caller then runs its
    // own title validation either way.
    static bool editTitle(QWidget *parent, QString &title);

    // The controls under their form names. The 36 character keys are the indexed array
    // xpButton1[0..35] and carry the objectNames "xpButton1_0" to "xpButton1_35".
    QList<xpButton *> xpButton1; // "A".."Z", "0".."9"
    xpButton *xpButton2;         // "Clr"
    xpButton *xpButton3;         // "Spc"
    xpButton *xpButton4;         // "Del"
    xpButton *xpButton5;         // "Done"
    xpButton *xpButton6;         // "Cancel"
    QLineEdit *Text1;

public Q_SLOTS:
    // Escape, the close box and "Cancel" all end here.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void xpButton1_Click(int index);
    void xpButton2_Click();
    void xpButton3_Click();
    void xpButton4_Click();
    void xpButton5_Click();
    void xpButton6_Click();
    void xpButton1_KeyPress(int index, int keyAscii);
    void editKey_KeyPress(int tabIndex, int keyAscii);
    void sendArrowSteps(int steps);
};
