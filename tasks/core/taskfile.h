#pragma once
// The text form of a task: the definition file the program writes and the state file the task
// service writes. Both are line-based "Key=value" texts that a person can read and mend by hand;
// the layout is described in docs/task-store.md.
#include "taskdefinition.h"

#include <QByteArray>

namespace qvpvr::taskfile {

QByteArray writeDefinition(const TaskDefinition &task);
// Throws PlatformError naming the line when the text is not a complete definition.
TaskDefinition readDefinition(const QByteArray &text);

QByteArray writeState(const TaskState &state);
// Throws PlatformError naming the line when the text is not a complete state record.
TaskState readState(const QByteArray &text);

} // namespace qvpvr::taskfile
