#pragma once
// How the program reaches another PC's task store: over SFTP as the account the remote dialog
// gives, the PC's name looked up in the network listing first, so that a PC listed by DNS-SD is
// reached at the addresses and SSH port it published even where the system cannot resolve
// ".local" names, and its host key is checked under the host name it published.
#include "sftpstorefiles.h"
#include "taskscheduler.h"

#include <memory>

namespace qvpvr {

class clsNetAPI;

// Where a name typed or picked in the remote dialog is reached, when the listing knows it: names
// without a dot and ".local" names only (an address or a DNS name goes to the system's resolver).
std::optional<SftpHost> lookUpListedPc(clsNetAPI &pcs, const QString &name);

// The opener every window's task scheduler gets; options as for openSftpTaskStore, its lookUp
// set to the listing of pcs.
TaskScheduler::RemoteStoreOpener sftpStoreOpener(std::shared_ptr<clsNetAPI> pcs, SftpOptions options = {});

} // namespace qvpvr
