#pragma once
// What a schedule dialog hands to the remote scheduler: the recording to create on another PC
// (the creator) or only what the remote scheduler shows in its carrier controls (the editor, which
// opens it to list and delete). The remote scheduler composes the task from it with compose, as
// the dialogs do for this PC.
#include "recordingtask.h"

#include <QDateTime>
#include <optional>

namespace qvpvr::recording {

// The recording as the remote scheduler's carriers show it, below the visible part of its form.
struct RemoteCarriers
{
    QString title;
    QString channel;
    QDateTime start; // DTPicker1 and DTPicker3
    QDateTime end;   // DTPicker2 and DTPicker4
};

// The recording to create on another PC.
struct RemoteRecording
{
    RecordingTask recording;
    OptionSlots slots;
    QString programFolder;      // where the launcher is
    QString tvApplication;      // TvAppPath followed directly by AppFile: resolved on the other PC
    bool conflictBypass = false; // the overlap is reported, the recording made all the same
};

struct RemoteHandOver
{
    RemoteCarriers shown;
    std::optional<RemoteRecording> create; // nothing: the dialog lists and deletes only
};

// The remote file names carry no recurring mark; the end date is kept as on this PC.
ComposeOptions remoteComposeOptions(const RemoteRecording &handed);
ComposedTask composeRemote(const RemoteRecording &handed);

} // namespace qvpvr::recording
