#pragma once
// What one row of the library list says about a video file: the program's own recordings are
// recognised by the fixed 26-character tail of their names and shown with the title, length and
// recording time read back from it; any other video is shown by its file name.
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace qvpvr::library {

// The tail of a recording's file name: "_MMDD_YYYY_HHMM_DDDDQV" and the extension.
inline constexpr int TailLength = 26;

inline constexpr int RecordingIcon = 62; // the design's small icons
inline constexpr int VideoFileIcon = 60;

// The listed files match these, without regard to case.
QStringList filePatterns();

// "QV" (case-sensitive) at the marker place counted from the end, in a name longer than the tail.
bool isRecordingName(const QString &fileName);

struct LibraryRow
{
    QString key;      // "L 1", "L 2", ... the running number of the file in one fill
    QString text;     // the title of a recording, else the file name
    QString duration; // "0060 Min", "N/A"
    QString recDate;  // the locale's date-and-time text, "N/A"
    QString size;     // bytes, with thousands grouping
    QString fileName; // name and extension: where every operation finds the file
    int icon = VideoFileIcon;
    // A row whose reading stopped part way (a broken date, a file gone before its size was
    // read) keeps the columns filled before the stop; lastAction says where it stopped.
    bool complete = true;
    QString lastAction;
};

// The row of the number-th file (1-based) of a fill. size is unset when the file could not be
// read; numbers are grouped even in a locale that normally leaves them ungrouped.
LibraryRow libraryRow(int number, const QString &fileName, std::optional<qint64> size,
                      const QLocale &locale = QLocale::system());

// When a recording of the program was made and for how long, as its name says; nothing for
// another file or a name whose tail names no moment or length.
struct RecordingStamp
{
    QDateTime start;
    int minutes = 0;
};
std::optional<RecordingStamp> recordingStamp(const QString &fileName);

// "1,234,567" in the locale's manner.
QString sizeText(qint64 bytes, const QLocale &locale = QLocale::system());

// The name a rename gives: a recording keeps its last 26 characters (date, time, length, marker
// and extension; the whole old name when shorter), any other file gets ".mpg".
QString renamedFileName(const QString &oldName, const QString &answer);

struct FileEntry
{
    QString name;
    std::optional<qint64> size; // bytes; unset when the file went before it could be read
};

// The plain, not hidden files of folder that match the patterns, in alphabetical order without
// regard to case. An empty or missing folder lists nothing.
QList<FileEntry> listVideoFiles(const QString &folder);

// The bytes a second the library's recordings take: the size over the length of the last
// `count` recordings of the program (by the start their names carry) that were over before now,
// of those with a size and a length. Nothing when there is none.
std::optional<double> recentByteRate(const QList<FileEntry> &files, const QDateTime &now, int count = 10);

} // namespace qvpvr::library
