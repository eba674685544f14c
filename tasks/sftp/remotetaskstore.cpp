#include "remotetaskstore.h"

#include "netapi.h"

namespace qvpvr {

std::optional<SftpHost> lookUpListedPc(clsNetAPI &pcs, const QString &name)
{
    if (!mayBeListedPc(name))
        return std::nullopt;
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

} // namespace qvpvr
