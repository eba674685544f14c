#pragma once
// Whether a process the test started, or one it started in turn, still runs: a zombie that nobody
// has reaped yet counts as ended (in a container the first process may never reap it).
#include <QFile>
#include <QString>

namespace qvpvr::test {

inline bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

} // namespace qvpvr::test
