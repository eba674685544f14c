#pragma once
// The one way a stand-in for an operating-system service reports a failure that its caller must
// handle: an exception carrying a message a person can read. Callers catch it where the program's
// procedure says a failure is caught (a start-up stage, a task walk, a creation). Reads that the
// program simply skips when they fail return an empty value (std::optional) instead.
#include <QString>
#include <stdexcept>

namespace qvpvr {

class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace qvpvr
