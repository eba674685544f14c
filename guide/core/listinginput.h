#pragma once
// The bytes of an XMLTV listing on their way to the reader, bounded: so many in all, a writer that
// neither writes nor closes given up after a while, and markup that would cost the XML parser
// dearly for its size (a tag of countless attributes, one text or tag of megabytes) refused early.
#include <QIODevice>
#include <QString>

namespace qvpvr::guide {

// What no real listing comes near: a <programme> has four attributes, a description a few
// hundred bytes. Qt checks each attribute of a tag against all others, so their number must be
// bounded before the parser sees the tag.
inline constexpr int MostAttributes = 64;           // of one element
inline constexpr qint64 MostTokenBytes = 1 << 20;   // one text, tag, comment or DOCTYPE
inline constexpr qint64 DefaultMostListingMB = 2048;
inline constexpr int DefaultReadTimeout = 300;      // seconds

struct ListingLimits
{
    qint64 mostBytes = DefaultMostListingMB << 20;
    int readTimeout = DefaultReadTimeout; // seconds the next bytes of a pipe may take; 0: no bound
    QString boundName;  // says where mostBytes comes from: "[Guide] MaxListingMB of ..."
};

class ListingInput : public QIODevice
{
public:
    // Reads a device that never keeps a reader waiting (a file, a buffer).
    ListingInput(QIODevice &source, ListingLimits limits);
    // Reads a file descriptor (a pipe, the standard input), each read bounded by the time-out.
    ListingInput(int fd, ListingLimits limits);

    bool isSequential() const override { return true; }
    // Why the bytes stopped before their end: "line 3, column 9: …" for markup, empty when nothing
    // stopped them.
    const QString &failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class State { Text, Open, Bang, Comment, CData, Declaration, Instruction, EndTag, StartTag, Quoted };

    qint64 readSource(char *data, qint64 maxSize);
    bool scan(const char *data, qint64 size);
    bool refuse(const QString &reason);

    QIODevice *m_source = nullptr;
    int m_fd = -1;
    ListingLimits m_limits;
    qint64 m_read = 0;
    QString m_failure;

    State m_state = State::Text;
    qint64 m_line = 1;
    qint64 m_column = 0;
    qint64 m_tokenBytes = 0;
    int m_attributes = 0;
    int m_depth = 0;     // of brackets in a DOCTYPE
    char m_quote = 0;    // the quote that closes the value being read
    unsigned m_tail = 0; // the last two bytes, for the ends of comments, CDATA and instructions
};

} // namespace qvpvr::guide
