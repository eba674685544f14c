#include "remotetaskstore.h"

#include "netapi.h"

#include <QHostAddress>

namespace qvpvr {

std::optional<SftpHost> lookUpListedPc(clsNetAPI &pcs, const QString &name)
{
    if (!QHostAddress(name).isNull())
        return std::nullopt; // an address: nothing to look up
    if (name.contains(u'.') && !name.endsWith(QLatin1String(".local"), Qt::CaseInsensitive))
        return std::nullopt; // a DNS name
    const std::optional<ServerRecord> record = pcs.server(name);
    if (!record || record->addresses.isEmpty())
        return std::nullopt;
    SftpHost host;
    host.hostKeyName = record->hostName;
    host.port = record->sshPort;
    for (const QHostAddress &address : record->addresses)
        host.addresses.append(address.toString());
    return host;
}

TaskScheduler::RemoteStoreOpener sftpStoreOpener(std::shared_ptr<clsNetAPI> pcs, SftpOptions options)
{
    options.lookUp = [pcs](const QString &name) { return lookUpListedPc(*pcs, name); };
    return [options](const QString &computer, const QString &user, const QString &password) {
        return openSftpTaskStore(computer, user, password, options);
    };
}

} // namespace qvpvr
