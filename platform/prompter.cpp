#include "prompter.h"

#include <cstdio>

namespace qvpvr {

int defaultAnswer(int style)
{
    switch (style & MsgStyle::ButtonMask) {
    case MsgStyle::OkCancel:
    case MsgStyle::RetryCancel:
        return Answer::Cancel;
    case MsgStyle::AbortRetryIgnore:
        return Answer::Abort;
    case MsgStyle::YesNoCancel:
        return Answer::Cancel;
    case MsgStyle::YesNo:
        return Answer::No;
    default:
        return Answer::Ok;
    }
}

static void writeLine(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int HeadlessPrompter::message(const QString &text, int style, const QString &title)
{
    const int answer = defaultAnswer(style);
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    writeLine(QStringLiteral("[%1] %2 (answered %3)")
                  .arg(title.isEmpty() ? programTitle() : title, flat)
                  .arg(answer));
    return answer;
}

QString HeadlessPrompter::input(const QString &prompt, const QString &title, const QString &)
{
    writeLine(QStringLiteral("[%1] %2 (cancelled: no display)").arg(title.isEmpty() ? programTitle() : title, prompt));
    return QString();
}

QString HeadlessPrompter::chooseFolder(const QString &title, const QString &)
{
    writeLine(QStringLiteral("[%1] folder choice cancelled: no display").arg(title.isEmpty() ? programTitle() : title));
    return QString();
}

} // namespace qvpvr
