#pragma once
// User text (task names, programme titles) as the command lines print it: control characters
// escaped as ls -b does (\n, \e, \x01 ...), a backslash doubled, so that a name can neither move
// the cursor nor forge a row of tab-separated output. Also the two streams the command lines write.
#include <QString>
#include <QTextStream>

namespace qvpvr {

inline QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\a': out += QStringLiteral("\\a"); continue;
        case u'\b': out += QStringLiteral("\\b"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\v': out += QStringLiteral("\\v"); continue;
        case u'\f': out += QStringLiteral("\\f"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case 0x1b: out += QStringLiteral("\\e"); continue;
        default: break;
        }
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

inline QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

} // namespace qvpvr
