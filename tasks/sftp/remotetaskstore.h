#pragma once
// Where another PC's task store is reached: the PC's name looked up in the network listing first,
// so that a PC listed by DNS-SD is reached at the addresses and SSH port it published even where
// the system cannot resolve ".local" names, and its host key is checked under the host name it
// published.
#include "sftpaccount.h"

namespace qvpvr {

class clsNetAPI;

// Where a name typed or picked in the remote dialog is reached, when the listing knows it: names
// without a dot and ".local" names only (an address or a DNS name goes to the system's resolver).
std::optional<SftpHost> lookUpListedPc(clsNetAPI &pcs, const QString &name);

} // namespace qvpvr
