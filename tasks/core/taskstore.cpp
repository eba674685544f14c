/*
 * Maps task keys to the files of a store folder and turns what StoreFiles reads into StoredTask
 * records, and task definitions and states back into file bytes. Every file name passes checkKey
 * before a file is touched, and every key safeKey builds passes it. readAll lists the folder once,
 * reads all definitions in one readMany and the states in a second, and taskOf turns each pair of
 * reads into a task, or into an error that keeps the task's place. Writes, removals and run
 * requests go to StoreFiles, their StoreFileError rewritten as PlatformError with the file's path.
 */
#include "taskstore.h"

#include "taskfile.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>

namespace qvpvr {

namespace {

// The names readAll sorts a listing by: "<key>.task", "<key>.state", and ".run-<key>", whose
// leading dot keeps it out of readAll.
const QString kDefinitionSuffix = QStringLiteral(".task");
const QString kStateSuffix = QStringLiteral(".state");
const QString kRunRequestPrefix = QStringLiteral(".run-");

// File names stay well under the 255 bytes most file systems allow, suffix included.
constexpr qsizetype kMaxKeyBytes = 160;

// Whether a code point may stand in a key unchanged: ASCII letters, digits and the listed
// punctuation, and any non-ASCII letter or number. Everything else, including '/', '%', '\\', ':'
// and control characters, is percent-encoded by safeKey.
bool keptAsIs(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || QByteArrayView(" _-.,()+&!'@=~#[]{}$;^").contains(char(c));
    return QChar::isLetterOrNumber(c);
}

// Throws PlatformError for a key that could not name a task file here: empty, starting with a dot
// (the names readAll skips), holding a path separator or holding a NUL.
void checkKey(const QString &key)
{
    if (key.isEmpty() || key.startsWith(u'.') || key.contains(u'/') || key.contains(QChar(0)))
        throw PlatformError(QStringLiteral("\"%1\" is not a task file name of the store").arg(key));
}

QString definitionName(const QString &key)
{
    checkKey(key);
    return key + kDefinitionSuffix;
}

QString stateName(const QString &key)
{
    checkKey(key);
    return key + kStateSuffix;
}

} // namespace

TaskStore::TaskStore(std::shared_ptr<StoreFiles> files) : m_files(std::move(files)) {}

// Walks the case-folded name one code point at a time, adding it unchanged or as %XX per UTF-8
// byte, and stops before the key would pass kMaxKeyBytes. Example: "Backup/Daily" folds to
// "backup/daily" and becomes "backup%2Fdaily". A name whose pieces pass 160 bytes keeps the pieces
// that fit, then "~" and the first 16 hex digits of the SHA-1 of the whole folded name, so two
// long names sharing a prefix still differ.
QString TaskStore::safeKey(const QString &taskName)
{
    const QString folded = taskName.toCaseFolded();
    QString key;
    qsizetype bytes = 0;
    bool cut = false;
    // Stepping by code point, not UTF-16 unit, keeps a surrogate pair together as one letter or
    // one four-byte %XX run.
    for (char32_t c : folded.toUcs4()) {
        QString piece;
        // Only a dot at the very start is encoded: "..x" gives "%2E.x", which is enough for
        // checkKey.
        const bool leadingDot = key.isEmpty() && c == '.';
        if (keptAsIs(c) && !leadingDot) {
            piece = QString::fromUcs4(&c, 1);
        } else {
            for (char b : QString::fromUcs4(&c, 1).toUtf8())
                piece += QStringLiteral("%%1").arg(uchar(b), 2, 16, QChar(u'0')).toUpper();
        }
        // Counted in UTF-8 bytes, as file systems count them: a kept "é" costs 2 bytes and "/"
        // costs 3 as "%2F".
        const qsizetype pieceBytes = piece.toUtf8().size();
        // A piece that does not fit is dropped whole, so no %XX run or character is cut in half.
        if (bytes + pieceBytes > kMaxKeyBytes) {
            cut = true;
            break;
        }
        key += piece;
        bytes += pieceBytes;
    }
    // An empty name gets the hash suffix as well, giving a key of "~" and 16 hex digits that
    // checkKey accepts.
    if (cut || key.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(folded.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        key += u'~' + QString::fromLatin1(hash);
    }
    return key;
}

// Returns the key of a run request file name, or empty text for any other name. The key is not
// checked here.
QString TaskStore::runRequestKey(const QString &fileName)
{
    return fileName.startsWith(kRunRequestPrefix) ? fileName.mid(kRunRequestPrefix.size()) : QString();
}

// Builds the name requestRun creates: ".run-" followed by the checked key.
QString TaskStore::runRequestName(const QString &key)
{
    checkKey(key);
    return kRunRequestPrefix + key;
}

// Matches by ending only, so a dot-prefixed name ending in ".task" counts as well.
bool TaskStore::isTaskOrStateName(const QString &fileName)
{
    return fileName.endsWith(kDefinitionSuffix) || fileName.endsWith(kStateSuffix);
}

// A definition that exists but cannot be read, or is refused, still counts as there, so a new task
// cannot take its key. Only an unreachable store is passed on.
bool TaskStore::contains(const QString &key) const
{
    try {
        return m_files->read(definitionName(key), kMaxFileBytes).has_value();
    } catch (const StoreFileError &e) {
        if (e.kind() == StoreFileError::Unreachable)
            throw; // not known either way: the caller hears why
        return true; // there, if not readable
    }
}

// Splits the listing into definition keys and the set of keys that have a state file. A state file
// without a definition is ignored. Each definition's read is matched to its key by position, so
// this relies on readMany answering one StoreRead per name, in order.
QList<StoredTask> TaskStore::readAll() const
{
    QStringList keys;
    QSet<QString> stateKeys;
    const StoreListing listing = m_files->list();
    for (const QString &name : listing.names) {
        if (name.startsWith(u'.'))
            continue; // a save in progress, run requests, the service's lock
        if (name.endsWith(kDefinitionSuffix))
            keys.append(name.chopped(kDefinitionSuffix.size()));
        else if (name.endsWith(kStateSuffix))
            stateKeys.insert(name.chopped(kStateSuffix.size()));
    }
    QList<StoredTask> tasks;
    tasks.reserve(keys.size());
    // When the folder itself was refused, every listed task comes back with that refusal and
    // nothing is read.
    if (!listing.refusal.isEmpty()) {
        for (const QString &key : std::as_const(keys))
            tasks.append(taskOf(key, StoreRead{}, nullptr, listing.refusal));
        return tasks;
    }
    // The definitions in one pass, then the states of the tasks that have one.
    QStringList names;
    names.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        names.append(key + kDefinitionSuffix);
    const QList<StoreRead> definitions = m_files->readMany(names, kMaxFileBytes);
    // A store that went silent is not asked again for the states.
    const bool unreachable = std::any_of(definitions.cbegin(), definitions.cend(), [](const StoreRead &r) {
        return r.error && r.error->kind() == StoreFileError::Unreachable;
    });
    names.clear();
    for (const QString &key : std::as_const(keys))
        if (stateKeys.contains(key) && !unreachable)
            names.append(key + kStateSuffix);
    // No call is made when no task has a state file to read.
    const QList<StoreRead> states = names.isEmpty() ? QList<StoreRead>() : m_files->readMany(names, kMaxFileBytes);
    qsizetype nextState = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The states were asked in the same key order and under the same condition, so nextState
        // advances only for keys that asked and stays in step with states. A task whose state was
        // not asked gets nullptr and reads as not having run.
        const StoreRead *state = stateKeys.contains(keys.at(i)) && !unreachable ? &states.at(nextState++) : nullptr;
        tasks.append(taskOf(keys.at(i), definitions.at(i), state, QString()));
    }
    return tasks;
}

// Reads the definition and, only when it was read without error, the state. Each StoreFileError is
// caught into its StoreRead, so taskOf reports it as it does for readAll.
StoredTask TaskStore::readOne(const QString &key) const
{
    checkKey(key);
    const auto readFile = [&](const QString &name) {
        try {
            return StoreRead{m_files->read(name, kMaxFileBytes), std::nullopt};
        } catch (const StoreFileError &e) {
            return StoreRead{std::nullopt, e};
        }
    };
    const StoreRead definition = readFile(key + kDefinitionSuffix);
    if (definition.error || !definition.data)
        return taskOf(key, definition, nullptr, QString());
    const StoreRead state = readFile(key + kStateSuffix);
    return taskOf(key, definition, &state, QString());
}

// Applies the first case that holds: folder refusal, read error (refused or unreadable), a missing
// file, a definition that does not parse, or one that parses but taskfile::refusal rejects. Only
// in that last case is the definition kept, with readable set. In every error case the state is
// not read.
StoredTask TaskStore::taskOf(const QString &key, const StoreRead &definition, const StoreRead *state,
                             const QString &folderRefusal) const
{
    StoredTask t;
    t.key = key;
    const QString path = m_files->pathOf(key + kDefinitionSuffix);
    if (!folderRefusal.isEmpty()) {
        t.error = folderRefusal;
    } else if (definition.error) {
        const StoreFileError &e = *definition.error;
        t.error = e.kind() == StoreFileError::Refused
                      ? QStringLiteral("The task file %1 is refused: %2").arg(path, e.reason())
                      : QStringLiteral("The task file %1 cannot be read: %2").arg(path, e.reason());
    } else if (!definition.data) {
        t.error = QStringLiteral("The task file %1 cannot be read: it is not there").arg(path);
    } else {
        try {
            t.definition = taskfile::readDefinition(*definition.data);
            // Parsed yet refused: the definition stays for display with readable set, but the task
            // keeps an error and cannot run.
            if (const QString why = taskfile::refusal(t.definition); !why.isEmpty()) {
                t.error = QStringLiteral("The task file %1 is refused: %2").arg(path, why);
                t.readable = true;
            }
        } catch (const PlatformError &e) {
            t.error = QStringLiteral("The task file %1 cannot be read: %2").arg(path, e.message());
        }
    }
    // A readable refused task sorts by its real name.
    if (t.readable) {
        t.sortName = t.definition.name;
        return t;
    }
    // An unread task sorts by its key with %XX decoded, so "backup%2Fdaily" sorts as
    // "backup/daily". Its definition is reset to an empty one.
    if (!t.error.isEmpty()) {
        t.definition = TaskDefinition();
        t.sortName = QString::fromUtf8(QByteArray::fromPercentEncoding(t.key.toUtf8()));
        return t;
    }
    t.sortName = t.definition.name;
    // A state file that cannot be read or trusted leaves the task as one that has not run.
    if (state && state->data) {
        try {
            t.state = taskfile::readState(*state->data);
        } catch (const PlatformError &) {
        }
    }
    return t;
}

// A new task goes through create, which fails with NameTaken when the key is taken. A loaded task
// is read again and written only when the stored revision still equals loadedRevision. Store
// errors become PlatformError carrying the file's path, and NameTaken becomes a duplicate-name
// message.
void TaskStore::write(const QString &key, const TaskDefinition &task, const std::optional<QString> &loadedRevision)
{
    const QString name = definitionName(key);
    const QByteArray text = taskfile::writeDefinition(task);
    try {
        if (!loadedRevision) {
            m_files->create(name, text);
            return;
        }
        // Saved again: only over the definition it was loaded as, so that of two PCs or windows
        // that changed one task, the second hears of the first instead of undoing it.
        const StoredTask now = readOne(key);
        // An unreadable or refused stored definition counts as changed too, since its revision
        // cannot be compared.
        if (!now.error.isEmpty() || now.definition.revision != *loadedRevision)
            throw PlatformError(QStringLiteral("The task \"%1\" was changed or removed since it was read; read it again")
                                    .arg(task.name));
        m_files->write(name, text);
    } catch (const StoreFileError &e) {
        if (e.kind() == StoreFileError::NameTaken)
            throw PlatformError(QStringLiteral("A task named \"%1\" already exists").arg(task.name));
        throw PlatformError(QStringLiteral("The task file %1 cannot be written: %2").arg(m_files->pathOf(name), e.reason()));
    }
}

// Overwrites "<key>.state" through StoreFiles::write, with no revision check.
void TaskStore::writeState(const QString &key, const TaskState &state)
{
    const QString name = stateName(key);
    try {
        m_files->write(name, taskfile::writeState(state));
    } catch (const StoreFileError &e) {
        throw PlatformError(QStringLiteral("The state file %1 cannot be written: %2").arg(m_files->pathOf(name), e.reason()));
    }
}

// Every key is checked and every state encoded before writeMany, so a bad key throws PlatformError
// before any file is written.
void TaskStore::writeStates(const QList<QPair<QString, TaskState>> &states)
{
    QList<QPair<QString, QByteArray>> files;
    files.reserve(states.size());
    for (const auto &[key, state] : states)
        files.append({stateName(key), taskfile::writeState(state)});
    try {
        m_files->writeMany(files);
    } catch (const StoreFileError &e) {
        throw PlatformError(QStringLiteral("The state files in %1 cannot be written: %2").arg(location(), e.reason()));
    }
}

// Reads first so that a task that is not there is reported as such rather than as a failed
// removal. A read failure is ignored, since an unreadable file can still go.
void TaskStore::remove(const QString &key)
{
    const QString name = definitionName(key);
    try {
        if (!m_files->read(name, kMaxFileBytes))
            throw PlatformError(QStringLiteral("The task file %1 cannot be removed: it is not there").arg(m_files->pathOf(name)));
    } catch (const StoreFileError &) {
        // an unreadable or refused file can still be removed
    }
    try {
        m_files->remove(name);
    } catch (const StoreFileError &e) {
        throw PlatformError(QStringLiteral("The task file %1 cannot be removed: %2").arg(m_files->pathOf(name), e.reason()));
    }
    // The state is removed only after the definition is gone, so a failed definition removal
    // leaves the task whole with its state.
    try {
        m_files->remove(stateName(key));
    } catch (const StoreFileError &) {
        // a state left behind applies to no definition
    }
}

// The request is an empty file ".run-<key>". create fails with NameTaken when one is already
// waiting, and that counts as success.
void TaskStore::requestRun(const QString &key)
{
    const QString name = runRequestName(key);
    try {
        m_files->create(name, QByteArray());
    } catch (const StoreFileError &e) {
        if (e.kind() != StoreFileError::NameTaken) // asked already: once is enough
            throw PlatformError(QStringLiteral("The run request %1 cannot be made: %2").arg(m_files->pathOf(name), e.reason()));
    }
}

} // namespace qvpvr
