#pragma once
// Message boxes, input boxes and the folder chooser. Windows never show a dialog of their own for
// these: they ask the Prompter, so a headless run answers on standard error and a test scripts the
// answers. Styles and answer codes are the numeric ones of the classic message box.
#include <QString>

namespace qvpvr {

namespace MsgStyle {
enum : int {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    ButtonMask = 0x7,
    IconMask = 0x70,
};
}

namespace Answer {
enum : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}

// The title every message of the program carries unless a caller names another.
inline QString programTitle() { return QStringLiteral("DU ZUR Ozureruza"); }

// The answer a box gives when nobody can answer it: its safe default button.
int defaultAnswer(int style);

class Prompter
{
public:
    virtual ~Prompter() = default;
    // Shows text with the given numeric style; an empty title means the program's title.
    // Returns the answer code of the button pressed.
    virtual int message(const QString &text, int style = MsgStyle::Ok, const QString &title = QString()) = 0;
    // An input box: returns the typed text, or "" when cancelled.
    virtual QString input(const QString &prompt, const QString &title, const QString &defaultText) = 0;
    // A folder chooser: returns the chosen folder, or "" when cancelled.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
};

// Answers every box with its default button and writes what it would have shown to standard
// error: the prompter of a run without a display.
class HeadlessPrompter : public Prompter
{
public:
    int message(const QString &text, int style, const QString &title) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
};

} // namespace qvpvr
