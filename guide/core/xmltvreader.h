#pragma once
// A streaming reader of XMLTV listings (what the tv_grab_* grabbers write): channels and
// programmes are handed on one at a time, so a listing of any size is read in little memory.
// Entity declarations and DTD tricks are refused, never expanded; only the five XML entities and
// character references are read.
#include "programme.h"

#include <QIODevice>
#include <functional>
#include <optional>

namespace qvpvr::guide {

// "20261213183000 +0100": at least year, month and day, then hours, minutes and seconds as far
// as given; an offset (+hhmm / -hhmm, optionally after a blank) or, without one, UTC. The result
// is in UTC; nothing when the text is no such time or names no real date and time.
std::optional<QDateTime> parseXmltvTime(QStringView text);

// The longest text kept of a title, sub-title, description or name; the rest is left out.
inline constexpr qsizetype MostTextChars = 16 * 1024;

struct ReadResult
{
    int channels = 0;
    int programmes = 0;    // handed on
    int skipped = 0;       // programmes left out, with the first few reasons below
    QStringList skippedWhy; // "line 12: programme "News" has no valid start time"
};

class XmltvReader
{
public:
    using ChannelSink = std::function<void(Channel &&)>;
    // A programme without a stop time is handed on with an invalid stop: it ends at the next
    // programme's start on its channel, which only the whole listing tells (see GuideStore).
    using ProgrammeSink = std::function<void(Programme &&)>;

    // Throws GuideError for a listing that is no well-formed XMLTV document (with its line and
    // column), declares entities or a DOCTYPE of its own, or is cut off. What the sinks received
    // before stays theirs. A ListingInput is read with its limits; any other device with the
    // default ones, as one that never keeps a reader waiting (a file, a buffer): a pipe goes
    // through a ListingInput of its descriptor, which bounds the wait.
    static ReadResult read(QIODevice &device, const ChannelSink &channel, const ProgrammeSink &programme);
};

} // namespace qvpvr::guide
