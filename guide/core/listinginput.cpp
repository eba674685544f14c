#include "listinginput.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace qvpvr::guide {

ListingInput::ListingInput(QIODevice &source, ListingLimits limits) : m_source(&source), m_limits(std::move(limits))
{
    if (!source.isOpen())
        source.open(QIODevice::ReadOnly);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ListingInput::ListingInput(int fd, ListingLimits limits) : m_fd(fd), m_limits(std::move(limits))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool ListingInput::refuse(const QString &reason)
{
    m_failure = QStringLiteral("line %1, column %2: %3").arg(m_line).arg(std::max<qint64>(1, m_column)).arg(reason);
    return false;
}

qint64 ListingInput::readSource(char *data, qint64 maxSize)
{
    if (m_source) {
        const qint64 n = m_source->read(data, maxSize);
        if (n < 0)
            m_failure = QStringLiteral("the listing cannot be read: %1").arg(m_source->errorString());
        return n;
    }
    const int timeout = m_limits.readTimeout > 0 ? std::min(m_limits.readTimeout, INT_MAX / 1000) * 1000 : -1; // ms
    for (;;) {
        pollfd ready{m_fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeout);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            m_failure = QStringLiteral("nothing more came for %1 s (ReadTimeout= of [Guide] bounds the wait)")
                            .arg(m_limits.readTimeout);
            return -1;
        }
        const ssize_t n = polled < 0 ? -1 : ::read(m_fd, data, size_t(maxSize));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_failure = QStringLiteral("the listing cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return n;
    }
}

qint64 ListingInput::readData(char *data, qint64 maxSize)
{
    if (!m_failure.isEmpty())
        return -1;
    // One byte past the bound tells a listing of exactly the bound from a larger one.
    const qint64 wanted = std::min(maxSize, m_limits.mostBytes + 1 - m_read);
    const qint64 n = wanted > 0 ? readSource(data, wanted) : 0;
    if (n < 0)
        return -1;
    m_read += n;
    if (m_read > m_limits.mostBytes) {
        const bool megabytes = m_limits.mostBytes % (1 << 20) == 0;
        m_failure = QStringLiteral("the listing is larger than %1%2")
                        .arg(megabytes ? QStringLiteral("%1 MB").arg(m_limits.mostBytes >> 20)
                                       : QStringLiteral("%1 bytes").arg(m_limits.mostBytes))
                        .arg(m_limits.boundName.isEmpty() ? QString() : QStringLiteral(" (") + m_limits.boundName + u')');
        return -1;
    }
    return scan(data, n) ? n : -1;
}

bool ListingInput::scan(const char *data, qint64 size)
{
    for (qint64 i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            ++m_line;
            m_column = 0;
        } else if ((uchar(c) & 0xc0) != 0x80) { // UTF-8 continuation bytes add no column
            ++m_column;
        }
        if (++m_tokenBytes > MostTokenBytes)
            return refuse(m_state == State::Text ? QStringLiteral("a text longer than 1 MiB")
                                                 : QStringLiteral("markup longer than 1 MiB"));
        const unsigned tail = m_tail;
        m_tail = ((m_tail << 8) | uchar(c)) & 0xffff;
        switch (m_state) {
        case State::Text:
            if (c == '<') {
                m_state = State::Open;
                m_tokenBytes = 1;
            }
            break;
        case State::Open:
            m_state = c == '!' ? State::Bang : c == '?' ? State::Instruction : c == '/' ? State::EndTag : State::StartTag;
            m_attributes = 0;
            m_tail = 0;
            break;
        case State::Bang:
            m_state = c == '-' ? State::Comment : c == '[' ? State::CData : State::Declaration;
            m_depth = 0;
            m_quote = 0;
            break;
        case State::Comment:
            if (c == '>' && tail == ('-' << 8 | '-'))
                m_state = State::Text;
            break;
        case State::CData:
            if (c == '>' && tail == (']' << 8 | ']'))
                m_state = State::Text;
            break;
        case State::Instruction:
            if (c == '>' && (tail & 0xff) == '?')
                m_state = State::Text;
            break;
        case State::EndTag:
            if (c == '>')
                m_state = State::Text;
            break;
        case State::Declaration:
            if (m_quote != 0) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '[') {
                ++m_depth;
            } else if (c == ']') {
                --m_depth;
            } else if (c == '>' && m_depth <= 0) {
                m_state = State::Text;
            }
            break;
        case State::StartTag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '>') {
                m_state = State::Text;
            }
            break;
        case State::Quoted:
            if (c == m_quote) {
                if (++m_attributes > MostAttributes)
                    return refuse(QStringLiteral("an element with more than %1 attributes").arg(MostAttributes));
                m_state = State::StartTag;
            }
            break;
        }
        if (m_state == State::Text && c == '>')
            m_tokenBytes = 0;
    }
    return true;
}

} // namespace qvpvr::guide
