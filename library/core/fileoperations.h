#pragma once
// The library's file operations: move, delete to the trash and rename of the selected video,
// with every question, refusal and failure going through the Prompter. The window only reads
// the selected row, calls one of these, and refreshes when told that the folder changed.
#include "slowwork.h"

#include <QString>
#include <optional>

namespace qvpvr {
class Prompter;
class Trash;
}

namespace qvpvr::library {

// The row an operation works on: its item text and the file name (sub-item 4).
struct SelectedRow
{
    QString text;
    QString fileName;
};

struct LibraryState
{
    QString folder;                     // the library folder
    int rows = 0;                       // rows in the list
    std::optional<SelectedRow> selected; // none: the operation does nothing
};

enum class Outcome {
    NoAction, // nothing to do, cancelled, refused or failed: folder and list as they were
    Changed,  // the folder's content changed: refresh the list and the free space
};

struct MoveResult
{
    Outcome outcome = Outcome::NoAction;
    QString destination; // the new library folder when moved
};

// "Select A Directory" through the Prompter's folder chooser; "" when cancelled.
QString BrowseDirectorysOnly(Prompter &prompter, const QString &title, const QString &startFolder);

// The move itself runs through work: a copy to another volume is slow.
MoveResult LibMoveFile(const LibraryState &state, Prompter &prompter, SlowWork &work);
Outcome LibDeleteFile(const LibraryState &state, Prompter &prompter, Trash &trash);
// newName, when given, receives the file's new name.
Outcome LibRenameFile(const LibraryState &state, Prompter &prompter, QString *newName = nullptr);

// The steps under the operations, each throwing PlatformError with a message for the user.

// Whether the recorder is writing the file now: it holds an exclusive flock while it writes.
bool isBeingRecorded(const QString &path);
// A name that could steer a write elsewhere or hide in a listing: "/", control characters, "."
// and "..". Returns the reason, or "" when the name may be used.
QString nameRefusal(const QString &name);
// Moves path into folder under the same name; never overwrites. Across volumes: copies, checks
// the copy's size and only then removes the original; on any failure the original stays and no
// partial copy is left. Returns the new path. A copy looks at stop between its steps: once set, it
// removes what it copied and throws Stopped.
QString moveFile(const QString &path, const QString &folder, const StopFlag *stop = nullptr);
// Renames a file within its folder; never overwrites.
void renameFile(const QString &path, const QString &newName);
// MoveToRecycleBin: the file to the trash, refused while it is being recorded.
QString MoveToRecycleBin(Trash &trash, const QString &path);

} // namespace qvpvr::library
