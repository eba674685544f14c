#pragma once
// The files of a task store kept in memory, for tests: what a store on another PC offers, with
// failures a test can ask for and counts of what was done.
#include "storefiles.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace qvpvr::test {

class MemoryStoreFiles : public StoreFiles
{
public:
    enum Operation { List, Read, Write, Create, Remove };

    QMap<QString, QByteArray> files;
    QSet<QString> refused;            // names that read() refuses
    QHash<Operation, int> calls;      // how often each operation was asked for
    // Every read fails as a PC that stopped answering after the listing would make it fail.
    bool silentAfterListing = false;

    // The next call of operation fails with this reason (once).
    void failNext(Operation operation, const QString &reason) { m_failures.insert(operation, reason); }

    QString location() const override { return QStringLiteral("memory:/tasks"); }
    StoreListing list() const override;
    std::optional<QByteArray> read(const QString &name, qsizetype maxBytes) const override;
    void write(const QString &name, const QByteArray &bytes) override;
    void create(const QString &name, const QByteArray &bytes) override;
    void remove(const QString &name) override;

private:
    void count(Operation operation) const;
    mutable QHash<Operation, QString> m_failures;
};

} // namespace qvpvr::test
