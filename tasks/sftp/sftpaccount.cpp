#include "sftpaccount.h"

#include <QDir>
#include <QHostAddress>

namespace qvpvr {

std::pair<QString, quint16> splitComputerName(const QString &computer)
{
    const QString name = computer.trimmed();
    if (name.startsWith(u'[')) {
        const qsizetype close = name.indexOf(u']');
        if (close > 0) {
            bool ok = false;
            const quint16 port = name.mid(close + 2).toUShort(&ok);
            return {name.mid(1, close - 1), ok && name.mid(close + 1, 1) == u":" && port ? port : quint16(0)};
        }
    }
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon > 0 && name.indexOf(u':') == colon) {
        bool ok = false;
        const quint16 port = name.mid(colon + 1).toUShort(&ok);
        if (ok && port)
            return {name.left(colon), port};
    }
    return {name, quint16(0)};
}

bool mayBeListedPc(const QString &computer)
{
    if (!QHostAddress(computer).isNull())
        return false;
    return !computer.contains(u'.') || computer.endsWith(QLatin1String(".local"), Qt::CaseInsensitive);
}

QString sftpLocation(const SftpAccount &account, const QString &folder)
{
    const QString shown = QDir::isAbsolutePath(folder) ? folder : QStringLiteral("~/") + folder;
    const QString host = account.port == 0 || account.port == 22
                             ? account.computer
                             : QStringLiteral("[%1]:%2").arg(account.computer).arg(account.port);
    return QStringLiteral("%1@%2:%3").arg(account.user, host, shown);
}

} // namespace qvpvr
