#include "scheduleform.h"

#include "options.h"
#include "prompter.h"

namespace qvpvr::recording {

bool isNumeric(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

QString FilterTitle(const QString &title)
{
    QString out;
    out.reserve(title.size());
    for (QChar c : title) {
        const char16_t u = c.unicode();
        if (u == u'&')
            out += QLatin1String("and");
        else if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            out += c;
        else if (u == u' ' || u == u'_')
            out += u'_';
    }
    return out;
}

DurationEntry checkDuration(const QString &text)
{
    const double reading = leadingNumber(text);
    if (reading == 0)
        return {QStringLiteral("1"), 1, std::nullopt};
    if (reading >= MaxDurationMinutes + 1)
        return {text, 0,
                Refusal{QStringLiteral("The Duration has to be less than 1460 Minutes"), MsgStyle::Ok, programTitle()}};
    if (reading < 1)
        return {text, 0,
                Refusal{QStringLiteral("The Duration has to be at least 1 Minutes"), MsgStyle::Ok, programTitle()}};
    const int minutes = int(reading); // whole minutes; 1459.5 stays below 1460
    return {QString::number(minutes), minutes, std::nullopt};
}

int durationStep(int minutes)
{
    return minutes == 1 ? 29 : 30;
}

int wrapStation(int value)
{
    if (value >= 4)
        return 1;
    if (value <= 0)
        return 3;
    return value;
}

int durationFromEnd(QTime start, QTime end)
{
    constexpr int day = 24 * 60;
    const int from = start.hour() * 60 + start.minute();
    const int to = end.hour() * 60 + end.minute();
    const int minutes = ((to - from) % day + day) % day;
    return minutes == 0 ? day : minutes;
}

} // namespace qvpvr::recording
