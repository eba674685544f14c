#pragma once
// The PCs of the network that can receive recordings, and the version each one runs. The remote
// scheduler asks through this interface, so that a test lists the PCs it wants.
#include <QString>

namespace qvpvr {

class NetworkPcs
{
public:
    virtual ~NetworkPcs() = default;
    // "PC1,PC2,": the PCs of the domain (empty = the local network) that run the task service;
    // "" when none answers or the listing fails. serverType is a filter mask kept for callers.
    virtual QString EnumerateServers(qint32 serverType, const QString &domain) = 0;
    // "V major.minor" of one PC; "" when it does not answer or says nothing of its version.
    virtual QString GetServerVersion(const QString &serverName) = 0;
    // Whether the user stopped waiting for the last answer: the rest of a listing is not asked.
    virtual bool stopped() const { return false; }
};

// Finds no PC: where the network cannot be asked.
class NoNetworkPcs : public NetworkPcs
{
public:
    QString EnumerateServers(qint32, const QString &) override { return {}; }
    QString GetServerVersion(const QString &) override { return {}; }
};

} // namespace qvpvr
