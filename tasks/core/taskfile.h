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
// Why a definition that was read whole can never run (no trigger, a trigger of an unknown type);
// empty when it can.
QString refusal(const TaskDefinition &task);

QByteArray writeState(const TaskState &state);
// Throws PlatformError naming the line when the text is not a complete state record. A field
// whose value is out of range is left out and named in TaskState::refused.
TaskState readState(const QByteArray &text);

} // namespace qvpvr::taskfile
