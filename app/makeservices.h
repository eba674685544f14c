#pragma once
// Builds every service of the main program's windows from the parts that differ between the
// program and a test: the local ones (makeLocalServices), the task scheduler over the data
// folder's store and other PCs' stores over SFTP, the PC listing, the keyring, the trash and the
// file manager's Properties.
#include "services.h"

namespace qvpvr {

Services makeServices(ServiceParts parts);

} // namespace qvpvr
