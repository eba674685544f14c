#include "currentuser.h"

#include <pwd.h>
#include <unistd.h>

namespace qvpvr {

QString currentUserName()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

} // namespace qvpvr
