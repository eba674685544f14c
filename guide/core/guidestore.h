#pragma once
// The programme guide kept in SQLite (guide.sqlite in the data folder): channels, programmes in
// UTC and a full-text index over title, sub-title and description. An import replaces what its
// listing covers, channel by channel, and keeps the rest; it is one transaction, so a listing that
// fails halfway leaves the previous guide whole.
#include "channelmap.h"
#include "programme.h"

#include <QIODevice>
#include <optional>
#include <vector>

namespace qvpvr::guide {

inline const QString GuideFileName = QStringLiteral("guide.sqlite");
// The most programmes one import takes: about a year of 300 channels. An import keeps 16 bytes
// of each in memory (their texts wait on disk), and a larger listing is no guide.
inline constexpr int MostProgrammes = 3'000'000;
// The most words a search takes: each is one more pass over the text index.
inline constexpr int MostSearchWords = 32;

// The statements that make the guide's tables, indexes and text index (with the triggers that keep
// it in step), in order; for a database of the same shape, as the benchmark's baseline builds.
QStringList schema();

struct ImportReport
{
    int programmes = 0;     // stored
    int channels = 0;       // channels the listing had programmes or a definition for
    int skipped = 0;        // bad programmes left out (no or bad time, stop before start, no title ...)
    int overlapsResolved = 0; // programmes of the listing dropped for a later one of the same channel
    QStringList skippedWhy; // the first few reasons, with their line
    // "imported P programmes on C channels", then "; skipped N", "; resolved N overlaps" as they apply.
    QString summary() const;
};

class GuideStore
{
public:
    // Opens the database, creating it and its tables when missing. Throws GuideError. When its
    // folder or the file cannot be written, the guide is opened read-only as an unchanging file.
    explicit GuideStore(const QString &databasePath);
    ~GuideStore();
    GuideStore(const GuideStore &) = delete;
    GuideStore &operator=(const GuideStore &) = delete;

    static QString pathIn(const QString &dataFolder);

    // A damaged guide (not a database, truncated, pages that do not add up) is moved aside as
    // "guide.sqlite.damaged-YYYYMMDD-HHMMSS", its log beside it, so that a new one can start.
    // Returns what happened, in words, for the user; empty when the guide was whole or missing.
    // Throws GuideError when it cannot be moved. Only for one who holds the import lock.
    static QString setAsideIfDamaged(const QString &databasePath);

    // Reads a whole listing, then stores it in one transaction. A programme without a stop ends
    // at the next one's start on its channel (the last one of a channel without stop is skipped).
    // Within a channel a programme overlapping an earlier one of the listing replaces it. Throws
    // GuideError (the guide unchanged) when the listing cannot be read.
    ImportReport import(QIODevice &listing);

    // Used when channels are returned: which channel the program records for each.
    void setChannelMap(ChannelMap map);

    // Every channel, in the listing's order, mapped or not.
    std::vector<Channel> channels() const;
    // The programmes on air at some moment of [from, to), start order; empty channelIds: all.
    std::vector<Programme> programmes(const QStringList &channelIds, const QDateTime &from, const QDateTime &to) const;
    std::vector<Programme> onAir(const QDateTime &at) const;
    // Programmes whose title, sub-title or description hold every word of text, each word also as
    // a prefix ("foot" finds "Football"), start order. titleOnly: the title alone. Throws
    // GuideError for more than MostSearchWords words.
    std::vector<Programme> search(const QString &text, bool titleOnly = false, int limit = 1000) const;
    // The showings of a programme from its start on: the same title on the same channel.
    std::vector<Programme> showings(const Programme &programme) const;
    std::optional<Programme> programme(qint64 id) const;
    // The stop of the guide's last programme; nothing for an empty guide.
    std::optional<QDateTime> lastStop() const;

private:
    void rollBack();
    void giveLogSpaceBack();

    struct Impl;
    Impl *d;
};

} // namespace qvpvr::guide
