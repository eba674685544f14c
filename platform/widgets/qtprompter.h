#pragma once
// The Prompter of a desktop session: Qt dialogs with the icons and buttons of the numeric styles.
// Without a display (the offscreen platform) it falls back to answering on standard error.
#include "prompter.h"

class QFileDialog;
class QWidget;

namespace qvpvr {

class QtPrompter : public Prompter
{
public:
    int message(const QString &text, int style, const QString &title) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    // The folder picker chooseFolder shows, not yet shown; the caller owns it.
    static QFileDialog *makeFolderDialog(QWidget *parent, const QString &title, const QString &startFolder);

private:
    static bool headless();
    HeadlessPrompter m_headless;
};

} // namespace qvpvr
