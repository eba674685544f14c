#include "guidestore.h"

#include "xmltvreader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <unistd.h>

namespace qvpvr::guide {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kReasonsKept = 10;
constexpr qint64 kNoStop = std::numeric_limits<qint64>::min();
// No XML 1.0 text can hold this control character, so no category does.
constexpr QChar kCategorySeparator(0x1f);

const char *const kSchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS channel(id TEXT PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS programme(id INTEGER PRIMARY KEY, channel TEXT NOT NULL, start INTEGER NOT NULL,"
    " stop INTEGER NOT NULL, title TEXT NOT NULL, subtitle TEXT, description TEXT, categories TEXT, episode TEXT)",
    "CREATE INDEX IF NOT EXISTS programme_channel_start ON programme(channel, start)",
    "CREATE INDEX IF NOT EXISTS programme_stop ON programme(stop)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS programme_text USING fts5(title, subtitle, description, content='programme',"
    " content_rowid='id', tokenize='unicode61 remove_diacritics 2')",
    // Programmes are inserted and deleted, never updated: these two keep the text index in step.
    "CREATE TRIGGER IF NOT EXISTS programme_text_insert AFTER INSERT ON programme BEGIN"
    " INSERT INTO programme_text(rowid, title, subtitle, description) VALUES (new.id, new.title, new.subtitle,"
    " new.description); END",
    "CREATE TRIGGER IF NOT EXISTS programme_text_delete AFTER DELETE ON programme BEGIN"
    " INSERT INTO programme_text(programme_text, rowid, title, subtitle, description) VALUES ('delete', old.id,"
    " old.title, old.subtitle, old.description); END",
};

const QString kColumns =
    QStringLiteral("p.id, p.channel, p.start, p.stop, p.title, p.subtitle, p.description, p.categories, p.episode");

std::atomic<int> connectionCount{0};

constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

int sqliteCode(const QSqlError &error)
{
    if (const int code = error.nativeErrorCode().toInt(); code != 0)
        return code & 0xff; // the primary code of an extended one
    // Qt gives no code for a failed commit: SQLite's own words tell.
    const QString text = error.databaseText();
    if (text.startsWith(QLatin1String("database or disk is full")))
        return kSqliteFull;
    if (text.startsWith(QLatin1String("database disk image is malformed")))
        return kSqliteCorrupt;
    if (text.startsWith(QLatin1String("file is not a database")))
        return kSqliteNotADatabase;
    if (text.startsWith(QLatin1String("attempt to write a readonly database")))
        return kSqliteReadOnly;
    return 0;
}

bool isDamage(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

// SQLite's own words, without the driver's ("Unable to fetch row"), and what to do.
QString wordsOf(const QSqlError &error)
{
    QString words = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    switch (sqliteCode(error)) {
    case kSqliteCorrupt:
    case kSqliteNotADatabase:
        words += QStringLiteral(" (the guide is damaged: the next qvguide import or fetch moves it aside and starts"
                                " a new one)");
        break;
    case kSqliteFull: words = QStringLiteral("No space left on device"); break;
    case kSqliteReadOnly: words += QStringLiteral(" (the guide's folder cannot be written)"); break;
    default: break;
    }
    return words;
}

// A full disk said with the folder it is about: the guide's, which holds the staging table and
// the log.
GuideError whereFull(const GuideError &error, const QString &folder)
{
    if (!error.message().endsWith(QLatin1String("No space left on device")))
        return error;
    return GuideError(error.message() + QStringLiteral(" in %1").arg(QDir::toNativeSeparators(folder)));
}

[[noreturn]] void failed(const QString &what, const QSqlError &error)
{
    throw GuideError(QStringLiteral("the programme guide cannot %1: %2").arg(what, wordsOf(error)));
}

void run(QSqlQuery &query, const QString &what)
{
    if (!query.exec())
        failed(what, query.lastError());
}

void run(QSqlQuery &query, const QString &sql, const QString &what)
{
    if (!query.exec(sql))
        failed(what, query.lastError());
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql, const QString &what)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        failed(what, query.lastError());
    return query;
}

QDateTime utc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

std::vector<Programme> programmesOf(QSqlQuery &query)
{
    std::vector<Programme> list;
    while (query.next()) {
        Programme p;
        p.id = query.value(0).toLongLong();
        p.channelId = query.value(1).toString();
        p.start = utc(query.value(2).toLongLong());
        p.stop = utc(query.value(3).toLongLong());
        p.title = query.value(4).toString();
        p.subTitle = query.value(5).toString();
        p.description = query.value(6).toString();
        const QString categories = query.value(7).toString();
        if (!categories.isEmpty())
            p.categories = categories.split(kCategorySeparator);
        p.episode = query.value(8).toString();
        list.push_back(std::move(p));
    }
    return list;
}

// What an import keeps in memory of a programme; its texts wait in the staging table.
struct Entry
{
    qint64 start; // UTC seconds
    qint64 stop;  // UTC seconds; kNoStop until the next start gives it
    int order;    // place in the listing, the staging row's id: the later says the last word
};

struct ListedChannel
{
    Channel channel;
    bool defined = false; // by a <channel> element, not only by its programmes
    std::vector<Entry> entries;
};

void noteSkipped(ImportReport &report, const QString &why)
{
    ++report.skipped;
    if (report.skippedWhy.size() < kReasonsKept)
        report.skippedWhy.append(why);
}

// Start order, each with a stop, none overlapping another: what a channel of the listing says.
// titleOf gives the title of the programme listed at a place, for the reasons kept.
void resolve(std::vector<Entry> &entries, const QString &channelId, ImportReport &report,
             const std::function<QString(int)> &titleOf)
{
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.start != b.start ? a.start < b.start : a.order < b.order;
    });

    qint64 following = kNoStop; // the next later start on the channel
    for (auto i = entries.size(); i-- > 0;) {
        if (i + 1 < entries.size() && entries[i + 1].start != entries[i].start)
            following = entries[i + 1].start;
        if (entries[i].stop == kNoStop)
            entries[i].stop = following;
    }
    std::erase_if(entries, [&](const Entry &e) {
        if (e.stop != kNoStop)
            return false;
        if (report.skippedWhy.size() >= kReasonsKept) {
            ++report.skipped;
            return true;
        }
        noteSkipped(report, QStringLiteral("programme \"%1\" on %2 has no stop time and nothing follows it")
                                .arg(titleOf(e.order), channelId));
        return true;
    });

    qint64 reach = std::numeric_limits<qint64>::min();
    const bool overlapping = std::any_of(entries.begin(), entries.end(), [&](const Entry &e) {
        const bool overlaps = e.start < reach;
        reach = std::max(reach, e.stop);
        return overlaps;
    });
    if (!overlapping)
        return;

    // The listing's last word: going back from its end, a programme stays when no later one
    // already holds part of its time.
    std::vector<size_t> byOrder(entries.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    std::sort(byOrder.begin(), byOrder.end(), [&](size_t a, size_t b) { return entries[a].order > entries[b].order; });
    std::map<qint64, qint64> kept; // start -> stop, never overlapping
    std::vector<bool> keep(entries.size(), false);
    for (const size_t i : byOrder) {
        const Entry &e = entries[i];
        const auto after = kept.lower_bound(e.stop);
        if (after != kept.begin() && std::prev(after)->second > e.start)
            continue;
        kept.emplace(e.start, e.stop);
        keep[i] = true;
    }
    size_t to = 0;
    for (size_t from = 0; from < entries.size(); ++from) {
        if (!keep[from]) {
            ++report.overlapsResolved;
            continue;
        }
        if (to != from)
            entries[to] = std::move(entries[from]);
        ++to;
    }
    entries.erase(entries.begin() + qsizetype(to), entries.end());
}

} // namespace

QStringList schema()
{
    QStringList statements;
    for (const char *sql : kSchemaStatements)
        statements << QString::fromLatin1(sql);
    return statements;
}

QString ImportReport::summary() const
{
    QString text = QStringLiteral("imported %1 programmes on %2 channels").arg(programmes).arg(channels);
    if (skipped > 0)
        text += QStringLiteral("; skipped %1").arg(skipped);
    if (overlapsResolved > 0)
        text += QStringLiteral("; resolved %1 overlaps").arg(overlapsResolved);
    return text;
}

struct GuideStore::Impl
{
    QString connection;
    QSqlDatabase db;
    ChannelMap map;
    QString folder; // for messages: where the guide's space runs out
    bool readOnly = false;
};

namespace {

// Neither the folder nor the file can be written (a read-only mount, a shared folder): WAL's
// shared-memory file cannot be made there, so the guide is read as a file nothing changes.
bool cannotWrite(const QString &databasePath)
{
    const QByteArray file = QFile::encodeName(databasePath);
    const QByteArray folder = QFile::encodeName(QFileInfo(databasePath).absolutePath());
    return ::access(folder.constData(), W_OK) != 0 || (::access(file.constData(), F_OK) == 0
                                                       && ::access(file.constData(), W_OK) != 0);
}

} // namespace

GuideStore::GuideStore(const QString &databasePath) : d(new Impl)
{
    d->connection = QStringLiteral("qvguide-%1").arg(++connectionCount);
    try {
        d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        d->folder = QFileInfo(databasePath).absolutePath();
        d->readOnly = cannotWrite(databasePath);
        if (d->readOnly) {
            if (!QFileInfo::exists(databasePath))
                throw GuideError(QStringLiteral("the programme guide cannot be made in %1: the folder cannot be written")
                                     .arg(QDir::toNativeSeparators(QFileInfo(databasePath).absolutePath())));
            // Every import ends with its log merged back, so the file alone holds the whole guide.
            d->db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(databasePath).absoluteFilePath()).toString(QUrl::FullyEncoded)
                                  + QStringLiteral("?immutable=1"));
            d->db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            d->db.setDatabaseName(databasePath);
            // The window and the command line may read while an import writes.
            d->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        }
        if (!d->db.open())
            failed(QStringLiteral("open %1").arg(QDir::toNativeSeparators(databasePath)), d->db.lastError());
        QSqlQuery query(d->db);
        if (!d->readOnly) {
            run(query, QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("be opened"));
            run(query, QStringLiteral("PRAGMA synchronous=NORMAL"), QStringLiteral("be opened"));
        }
        // An import writes the programme table, two indexes and the text index at once: with
        // SQLite's small default cache it spills pages and takes twice as long.
        run(query, QStringLiteral("PRAGMA cache_size=-65536"), QStringLiteral("be opened")); // KiB
        run(query, QStringLiteral("PRAGMA user_version"), QStringLiteral("be opened"));
        const int version = query.next() ? query.value(0).toInt() : 0;
        query.finish();
        if (version > kSchemaVersion)
            throw GuideError(QStringLiteral("the programme guide %1 was written by a newer version of the program")
                                 .arg(QDir::toNativeSeparators(databasePath)));
        if (version < kSchemaVersion && d->readOnly)
            throw GuideError(QStringLiteral("the programme guide %1 is empty, and its folder cannot be written")
                                 .arg(QDir::toNativeSeparators(databasePath)));
        if (version < kSchemaVersion) {
            if (!d->db.transaction())
                failed(QStringLiteral("create its tables"), d->db.lastError());
            for (const char *sql : kSchemaStatements)
                run(query, QString::fromLatin1(sql), QStringLiteral("create its tables"));
            run(query, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion),
                QStringLiteral("create its tables"));
            if (!d->db.commit())
                failed(QStringLiteral("create its tables"), d->db.lastError());
        }
    } catch (...) {
        d->db.close();
        const QString connection = d->connection;
        delete d;
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
}

GuideStore::~GuideStore()
{
    d->db.close();
    const QString connection = d->connection;
    delete d; // the last handle on the connection, which removeDatabase wants gone
    QSqlDatabase::removeDatabase(connection);
}

QString GuideStore::pathIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(GuideFileName);
}

QString GuideStore::setAsideIfDamaged(const QString &databasePath)
{
    if (!QFileInfo(databasePath).isFile() || QFileInfo(databasePath).size() == 0)
        return QString();
    QString problem;
    {
        const QString connection = QStringLiteral("qvguide-check-%1").arg(++connectionCount);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(databasePath);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open()) {
                if (isDamage(db.lastError()))
                    problem = db.lastError().databaseText();
            } else {
                QSqlQuery query(db);
                // The quick check reads every page once: a second or two for the largest guide.
                if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next()) {
                    if (isDamage(query.lastError()))
                        problem = query.lastError().databaseText();
                } else if (query.value(0).toString() != QLatin1String("ok")) {
                    problem = query.value(0).toString();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    if (problem.isEmpty())
        return QString();

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = databasePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = databasePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(databasePath, aside))
        throw GuideError(QStringLiteral("the programme guide %1 is damaged (%2) and cannot be moved aside: %3")
                             .arg(QDir::toNativeSeparators(databasePath), problem,
                                  QString::fromLocal8Bit(std::strerror(errno))));
    // The log belongs to the damaged file; the shared memory is only rebuilt from both.
    QFile::rename(databasePath + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(databasePath + QStringLiteral("-shm"));
    return QStringLiteral("the programme guide was damaged (%1): it was moved to %2 and a new guide started")
        .arg(problem, QDir::toNativeSeparators(aside));
}

ImportReport GuideStore::import(QIODevice &listing)
{
    const QString what = QStringLiteral("store the listing");
    if (d->readOnly)
        throw GuideError(QStringLiteral("the programme guide cannot store the listing: its folder cannot be written"));
    // One transaction from the first byte read: the listing's texts wait in a staging table of the
    // guide (on disk, not in memory), and a listing that fails halfway leaves the guide as it was.
    if (!d->db.transaction())
        failed(what, d->db.lastError());
    ImportReport report;
    try {
        QSqlQuery query(d->db);
        run(query, QStringLiteral("DROP TABLE IF EXISTS import_listing"), what);
        run(query,
            QStringLiteral("CREATE TABLE import_listing(id INTEGER PRIMARY KEY, title TEXT, subtitle TEXT,"
                           " description TEXT, categories TEXT, episode TEXT)"),
            what);
        QSqlQuery stage = prepared(
            d->db,
            QStringLiteral("INSERT INTO import_listing(id, title, subtitle, description, categories, episode)"
                           " VALUES (?, ?, ?, ?, ?, ?)"),
            what);

        std::vector<ListedChannel> listed;
        QHash<QString, size_t> indexOf;
        size_t last = 0;
        const auto channelNamed = [&](const QString &id) -> ListedChannel & {
            if (last < listed.size() && listed[last].channel.id == id)
                return listed[last]; // a listing mostly runs channel by channel
            const auto found = indexOf.constFind(id);
            if (found != indexOf.cend()) {
                last = *found;
            } else {
                last = listed.size();
                indexOf.insert(id, last);
                listed.push_back(ListedChannel{Channel{id, id, QString()}, false, {}});
            }
            return listed[last];
        };
        int order = 0;
        const ReadResult read = XmltvReader::read(
            listing,
            [&](Channel &&channel) {
                ListedChannel &c = channelNamed(channel.id);
                if (!c.defined) {
                    c.channel.name = std::move(channel.name);
                    c.defined = true;
                }
            },
            [&](Programme &&p) {
                if (order >= MostProgrammes)
                    throw GuideError(QStringLiteral("the listing holds more than %1 programmes: import it in parts")
                                         .arg(QLocale(QLocale::English).toString(MostProgrammes)));
                ListedChannel &c = channelNamed(p.channelId);
                const qint64 start = p.start.toSecsSinceEpoch();
                const qint64 stop = p.stop.isValid() ? p.stop.toSecsSinceEpoch() : kNoStop;
                stage.bindValue(0, order);
                stage.bindValue(1, p.title);
                stage.bindValue(2, p.subTitle);
                stage.bindValue(3, p.description);
                stage.bindValue(4, p.categories.isEmpty() ? QString() : p.categories.join(kCategorySeparator));
                stage.bindValue(5, p.episode);
                run(stage, what);
                c.entries.push_back(Entry{start, stop, order++});
            });

        report.skipped = read.skipped;
        report.skippedWhy = read.skippedWhy;
        report.channels = int(listed.size());
        QSqlQuery titleQuery = prepared(d->db, QStringLiteral("SELECT title FROM import_listing WHERE id = ?"), what);
        const auto titleOf = [&](int place) {
            titleQuery.bindValue(0, place);
            run(titleQuery, what);
            const QString title = titleQuery.next() ? titleQuery.value(0).toString() : QString();
            titleQuery.finish();
            return title;
        };
        for (ListedChannel &c : listed)
            resolve(c.entries, c.channel.id, report, titleOf);

        QHash<QString, int> positions;
        int nextPosition = 0;
        query.setForwardOnly(true);
        run(query, QStringLiteral("SELECT id, position FROM channel"), what);
        while (query.next()) {
            const int position = query.value(1).toInt();
            positions.insert(query.value(0).toString(), position);
            nextPosition = std::max(nextPosition, position + 1);
        }
        query.finish();
        QSqlQuery addChannel =
            prepared(d->db, QStringLiteral("INSERT INTO channel(id, name, position) VALUES (?, ?, ?)"), what);
        QSqlQuery renameChannel = prepared(d->db, QStringLiteral("UPDATE channel SET name = ? WHERE id = ?"), what);
        QSqlQuery clearSpan =
            prepared(d->db, QStringLiteral("DELETE FROM programme WHERE channel = ? AND start < ? AND stop > ?"), what);
        QSqlQuery insert = prepared(d->db,
                                    QStringLiteral("INSERT INTO programme(channel, start, stop, title, subtitle,"
                                                   " description, categories, episode) SELECT ?, ?, ?, title, subtitle,"
                                                   " description, categories, episode FROM import_listing WHERE id = ?"),
                                    what);
        for (ListedChannel &c : listed) {
            if (!positions.contains(c.channel.id)) {
                addChannel.bindValue(0, c.channel.id);
                addChannel.bindValue(1, c.channel.name);
                addChannel.bindValue(2, nextPosition++);
                run(addChannel, what);
            } else if (c.defined) {
                renameChannel.bindValue(0, c.channel.name);
                renameChannel.bindValue(1, c.channel.id);
                run(renameChannel, what);
            }
            if (c.entries.empty())
                continue;
            // Resolved entries neither overlap nor share a start: the last one stops last.
            clearSpan.bindValue(0, c.channel.id);
            clearSpan.bindValue(1, c.entries.back().stop);
            clearSpan.bindValue(2, c.entries.front().start);
            run(clearSpan, what);
            const QVariant channelId(c.channel.id);
            for (const Entry &e : c.entries) {
                insert.bindValue(0, channelId);
                insert.bindValue(1, e.start);
                insert.bindValue(2, e.stop);
                insert.bindValue(3, e.order);
                run(insert, what);
            }
            report.programmes += int(c.entries.size());
        }
        stage.finish();
        titleQuery.finish();
        insert.finish();
        run(query, QStringLiteral("DROP TABLE import_listing"), what);
    } catch (const GuideError &e) {
        rollBack();
        throw whereFull(e, d->folder);
    } catch (...) {
        rollBack();
        throw;
    }
    if (!d->db.commit()) {
        const QSqlError error = d->db.lastError();
        rollBack();
        throw whereFull(GuideError(QStringLiteral("the programme guide cannot %1: %2").arg(what, wordsOf(error))),
                        d->folder);
    }
    giveLogSpaceBack();
    return report;
}

void GuideStore::giveLogSpaceBack()
{
    // The write-ahead log holds the whole import once more, a failed one too: merged back and cut
    // to nothing, it gives its space back (a reader still on the old pages only makes this do less).
    QSqlQuery checkpoint(d->db);
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void GuideStore::rollBack()
{
    d->db.rollback();
    giveLogSpaceBack();
}

void GuideStore::setChannelMap(ChannelMap map)
{
    d->map = std::move(map);
}

std::vector<Channel> GuideStore::channels() const
{
    QSqlQuery query = prepared(d->db, QStringLiteral("SELECT id, name FROM channel ORDER BY position"),
                               QStringLiteral("list its channels"));
    run(query, QStringLiteral("list its channels"));
    std::vector<Channel> list;
    while (query.next()) {
        Channel c{query.value(0).toString(), query.value(1).toString(), QString()};
        d->map.apply(c);
        list.push_back(std::move(c));
    }
    return list;
}

std::vector<Programme> GuideStore::programmes(const QStringList &channelIds, const QDateTime &from,
                                              const QDateTime &to) const
{
    QString sql = QStringLiteral("SELECT %1 FROM programme p LEFT JOIN channel c ON c.id = p.channel"
                                 " WHERE p.start < ? AND p.stop > ?")
                      .arg(kColumns);
    if (!channelIds.isEmpty()) {
        QStringList marks(channelIds.size(), QStringLiteral("?"));
        sql += QStringLiteral(" AND p.channel IN (%1)").arg(marks.join(u','));
    }
    sql += QStringLiteral(" ORDER BY p.start, c.position");
    const QString what = QStringLiteral("list its programmes");
    QSqlQuery query = prepared(d->db, sql, what);
    query.bindValue(0, to.toSecsSinceEpoch());
    query.bindValue(1, from.toSecsSinceEpoch());
    for (int i = 0; i < channelIds.size(); ++i)
        query.bindValue(2 + i, channelIds[i]);
    run(query, what);
    return programmesOf(query);
}

std::vector<Programme> GuideStore::onAir(const QDateTime &at) const
{
    return programmes({}, at, at.addSecs(1));
}

std::vector<Programme> GuideStore::search(const QString &text, bool titleOnly, int limit) const
{
    // Every word a quoted phrase: whatever the user types is words to find, never query syntax.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    // Each word is one more pass over the text index: a few thousand would take minutes.
    if (words.size() > MostSearchWords)
        throw GuideError(QStringLiteral("a search takes at most %1 words, not %2").arg(MostSearchWords).arg(words.size()));
    QStringList phrases;
    for (QString word : words) {
        if (std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue; // the index holds no such word; a phrase of nothing would be an error
        const QString phrase = u'"' + word.replace(u'"', QLatin1String("\"\"")) + QLatin1String("\"*");
        phrases.append(titleOnly ? QLatin1String("title : ") + phrase : phrase);
    }
    if (phrases.isEmpty() || limit <= 0)
        return {};
    const QString what = QStringLiteral("search");
    QSqlQuery query = prepared(d->db,
                               QStringLiteral("SELECT %1 FROM programme_text f JOIN programme p ON p.id = f.rowid"
                                              " LEFT JOIN channel c ON c.id = p.channel WHERE programme_text MATCH ?"
                                              " ORDER BY p.start, c.position LIMIT ?")
                                   .arg(kColumns),
                               what);
    query.bindValue(0, phrases.join(u' '));
    query.bindValue(1, limit);
    run(query, what);
    return programmesOf(query);
}

std::vector<Programme> GuideStore::showings(const Programme &programme) const
{
    const QString what = QStringLiteral("list the showings");
    QSqlQuery query = prepared(d->db,
                               QStringLiteral("SELECT %1 FROM programme p WHERE p.channel = ? AND p.title = ?"
                                              " AND p.start >= ? ORDER BY p.start")
                                   .arg(kColumns),
                               what);
    query.bindValue(0, programme.channelId);
    query.bindValue(1, programme.title);
    query.bindValue(2, programme.start.toSecsSinceEpoch());
    run(query, what);
    return programmesOf(query);
}

std::optional<Programme> GuideStore::programme(qint64 id) const
{
    const QString what = QStringLiteral("read a programme");
    QSqlQuery query = prepared(d->db, QStringLiteral("SELECT %1 FROM programme p WHERE p.id = ?").arg(kColumns), what);
    query.bindValue(0, id);
    run(query, what);
    std::vector<Programme> found = programmesOf(query);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<QDateTime> GuideStore::lastStop() const
{
    const QString what = QStringLiteral("read its last programme");
    QSqlQuery query = prepared(d->db, QStringLiteral("SELECT MAX(stop) FROM programme"), what);
    run(query, what);
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return utc(query.value(0).toLongLong());
}

} // namespace qvpvr::guide
