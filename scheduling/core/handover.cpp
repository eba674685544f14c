#include "handover.h"

namespace qvpvr::recording {

ComposeOptions remoteComposeOptions(const RemoteRecording &handed)
{
    ComposeOptions options;
    options.programFolder = handed.programFolder;
    options.tvApplication = handed.tvApplication;
    options.markRecurring = false;
    // A recurring recording that ignored its end date would record until someone deleted it.
    options.markEndDate = handed.recording.hasEndDate;
    return options;
}

ComposedTask composeRemote(const RemoteRecording &handed)
{
    return compose(handed.recording, handed.slots, remoteComposeOptions(handed));
}

} // namespace qvpvr::recording
