#include "wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace qvpvr {

namespace {

int g_running = 0;

bool startsACommand(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Execute:
        return true;
    default:
        return false;
    }
}

} // namespace

Wait::Wait(QString text, std::chrono::milliseconds bound, QWidget *window)
    : m_text(std::move(text)), m_bound(bound), m_window(window)
{
}

Wait::~Wait()
{
    delete m_line.data();
}

bool Wait::running()
{
    return g_running > 0;
}

void Wait::done()
{
    finish(m_timedOut ? WaitEnd::TimedOut : m_stopping ? WaitEnd::Cancelled : WaitEnd::Done);
}

void Wait::cancel()
{
    if (m_ended || m_stopping)
        return;
    if (!m_onCancel) {
        finish(WaitEnd::Cancelled);
        return;
    }
    // The work tidies up first; the wait ends when it says it is done.
    m_stopping = true;
    if (auto *text = m_line ? m_line->findChild<QLabel *>() : nullptr)
        text->setText(QStringLiteral("Stopping: ") + m_text);
    if (auto *button = m_line ? m_line->findChild<QPushButton *>() : nullptr)
        button->setEnabled(false);
    m_onCancel();
}

void Wait::finish(WaitEnd end)
{
    if (m_ended)
        return;
    m_ended = true;
    m_end = end;
    if (m_loop)
        m_loop->quit();
}

WaitEnd Wait::exec()
{
    if (m_ended)
        return m_end;
    QEventLoop loop;
    m_loop = &loop;
    ++g_running;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        if (m_onCancel) {
            cancel(); // the work lets go in its own time; the end is still the bound's
        } else {
            finish(WaitEnd::TimedOut);
        }
    });
    bound.start(m_bound);
    const bool windows = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    // Commands are held back at once; the pointer and the line come only when the wait is felt,
    // so that quick work does not flash them.
    QTimer felt;
    bool busy = false;
    if (windows) {
        qApp->installEventFilter(this);
        felt.setSingleShot(true);
        connect(&felt, &QTimer::timeout, this, [this, &busy] {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            busy = true;
            showLine();
        });
        felt.start(ShowAfter);
    }
    loop.exec();
    if (windows) {
        qApp->removeEventFilter(this);
        if (busy)
            QApplication::restoreOverrideCursor();
        delete m_line.data();
    }
    --g_running;
    m_loop = nullptr;
    return m_end;
}

void Wait::showLine()
{
    QWidget *window = m_window ? m_window->window() : QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return;
    auto *line = new QFrame(window);
    line->setObjectName(LineName);
    line->setFrameShape(QFrame::StyledPanel);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::ToolTipBase);
    line->setForegroundRole(QPalette::ToolTipText);
    auto *row = new QHBoxLayout(line);
    auto *text = new QLabel(m_text, line);
    text->setObjectName(QStringLiteral("waitText"));
    text->setForegroundRole(QPalette::ToolTipText);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), line);
    cancel->setObjectName(CancelName);
    cancel->setFocusPolicy(Qt::NoFocus); // the remote's keys stay with the window; Escape cancels
    cancel->setToolTip(QStringLiteral("Stop waiting (Escape)"));
    connect(cancel, &QPushButton::clicked, this, &Wait::cancel);
    row->addWidget(text, 1);
    row->addWidget(cancel);
    const int height = line->sizeHint().height();
    line->setGeometry(0, window->height() - height, window->width(), height);
    line->setAccessibleName(m_text);
    line->raise();
    line->show();
    m_line = line;
}

bool Wait::onCancelButton(QObject *watched) const
{
    auto *button = m_line ? m_line->findChild<QPushButton *>(CancelName) : nullptr;
    return button && watched == button;
}

bool Wait::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return startsACommand(key); // held back; arrows and the rest move the focus as ever
    }
    case QEvent::KeyRelease:
        return startsACommand(static_cast<QKeyEvent *>(event)->key())
               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return !onCancelButton(watched);
    case QEvent::Close:
        if (event->spontaneous()) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace qvpvr
