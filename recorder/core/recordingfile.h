#pragma once
// The file a recording is written to. Its name is the one the parameter line gives, made safe for
// the file system; "###" becomes the first free number from 001, so each run of a repeating
// recording gets its own file. The file is created, never opened over an existing one, and an
// exclusive flock is held on it while it is written, so the library can tell a recording that is
// still being made.
#include <QByteArray>
#include <QString>

namespace qvpvr::recorder {

// The name without path parts (no "/", no leading dot), control characters or bytes beyond the
// file system's 255, the title cut rather than the name suffix.
QString safeFileName(const QString &name);

// Where the recurring mark "###" stands: right before the name suffix for a name that has one,
// else its last occurrence; -1 when the name has none.
qsizetype recurringMarkAt(const QString &name);

// The first bytes of an MPEG program stream (a pack header) or transport stream (sync bytes).
bool looksLikeMpeg(const QByteArray &head);

class RecordingFile
{
public:
    // Creates the file in folder, exclusively, and locks it. Throws PlatformError saying why when
    // the folder is missing or not writable, the name is taken, or all 999 numbers are.
    RecordingFile(const QString &folder, const QString &nameFromLine);
    ~RecordingFile();
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;

    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    qint64 size() const;
    QByteArray head(int bytes) const;
    // Syncs and closes the file; the lock goes with it.
    void close();
    // Closes and removes the file when nothing was written to it.
    void removeIfEmpty();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace qvpvr::recorder
