#include "qtprompter.h"

#include "remotekeys.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <memory>

namespace qvpvr {

namespace {

// The window a box belongs to, so that it opens centred over it and in front of it: the one in
// front, else the one holding the focus, else the program's last shown window. A window manager
// may have given the focus to no window at all (a box or dialog that just closed).
QWidget *opener()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    if (QWidget *w = QApplication::focusWidget())
        return w->window();
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            shown = w;
    }
    return shown;
}

} // namespace

bool QtPrompter::headless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

int QtPrompter::message(const QString &text, int style, const QString &title)
{
    if (headless())
        return m_headless.message(text, style, title);

    QMessageBox box(opener());
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box.setText(shown);
    switch (style & MsgStyle::IconMask) {
    case MsgStyle::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgStyle::Question: box.setIcon(QMessageBox::Question); break;
    case MsgStyle::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgStyle::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }

    struct Choice { QMessageBox::StandardButton button; int answer; };
    QList<Choice> choices;
    switch (style & MsgStyle::ButtonMask) {
    case MsgStyle::OkCancel:
        choices = {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
        break;
    case MsgStyle::AbortRetryIgnore:
        choices = {{QMessageBox::Abort, Answer::Abort}, {QMessageBox::Retry, Answer::Retry},
                   {QMessageBox::Ignore, Answer::Ignore}};
        break;
    case MsgStyle::YesNoCancel:
        choices = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No},
                   {QMessageBox::Cancel, Answer::Cancel}};
        break;
    case MsgStyle::YesNo:
        choices = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
        break;
    case MsgStyle::RetryCancel:
        choices = {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
        break;
    default:
        choices = {{QMessageBox::Ok, Answer::Ok}};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice &c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    box.setDefaultButton(choices.first().button);
    const int pressed = remotekeys::runModal(box);
    for (const Choice &c : choices)
        if (pressed == c.button)
            return c.answer;
    return defaultAnswer(style); // closed with Escape or the close box
}

QString QtPrompter::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    if (headless())
        return m_headless.input(prompt, title, defaultText);
    QInputDialog dialog(opener());
    dialog.setWindowTitle(title.isEmpty() ? programTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    const bool ok = remotekeys::runModal(dialog) == QDialog::Accepted;
    const QString text = dialog.textValue();
    return ok ? text : QString();
}

QFileDialog *QtPrompter::makeFolderDialog(QWidget *parent, const QString &title, const QString &startFolder)
{
    // As the folder browser of the design: the program's title as the caption, the caller's text
    // above the tree of folders.
    auto *dialog = new QFileDialog(parent, programTitle(), startFolder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::LookIn, title);
    return dialog;
}

QString QtPrompter::chooseFolder(const QString &title, const QString &startFolder)
{
    if (headless())
        return m_headless.chooseFolder(title, startFolder);
    const std::unique_ptr<QFileDialog> dialog(makeFolderDialog(opener(), title, startFolder));
    if (remotekeys::runModal(*dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

} // namespace qvpvr
