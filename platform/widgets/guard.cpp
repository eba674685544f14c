/*
 * Catches failures at the program's edge. reportEscapedError serves guarded handlers with a log
 * line and then a message box. Application::notify wraps every event delivery and writes what
 * still escapes to standard error.
 */
#include "guard.h"

#include <QDebug>
#include <QMetaEnum>

namespace qvpvr {

void reportEscapedError(Prompter &prompter, const LogWriter &log, const QString &message)
{
    // The log first: it keeps the line even if the box never comes back.
    if (log)
        log(QStringLiteral("error: ") + message);
    prompter.message(message, MsgStyle::Exclamation, programTitle());
}

static void reportLastResort(QObject *receiver, QEvent *event, const QString &message)
{
    // An event type that has no name in QEvent's enum is shown by its number instead.
    const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    qCritical().noquote() << QStringLiteral("an error escaped the %1 handler of %2 \"%3\": %4")
                                 .arg(type ? QString::fromLatin1(type) : QString::number(int(event->type())),
                                      QString::fromLatin1(receiver->metaObject()->className()),
                                      receiver->objectName(), message);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const PlatformError &error) {
        reportLastResort(receiver, event, error.message());
    } catch (const std::exception &error) {
        reportLastResort(receiver, event, QString::fromUtf8(error.what()));
    }
    // Reached only after a catch: a delivery that threw counts as not handled.
    return false;
}

} // namespace qvpvr
