#pragma once
// qvpvrserr.log: created afresh at every start and kept open for the life of the process. Each
// line reaches the file as it is written, so a crash or a kill loses none.
#include <QFile>
#include <QString>

namespace qvpvr {

class DiagnosticLog
{
public:
    // Creates (overwrites) the file. Returns false when it cannot be created.
    bool create(const QString &fileName);
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }
    // Appends one line, ended by CR LF as the log always was.
    void write(const QString &line);

private:
    QFile m_file;
};

// The system's general date-and-time text: short date and time, the time left out at midnight.
QString generalDateTime(const QDateTime &value);

} // namespace qvpvr
