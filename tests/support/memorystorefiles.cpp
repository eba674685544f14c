#include "memorystorefiles.h"

namespace qvpvr::test {

void MemoryStoreFiles::count(Operation operation) const
{
    ++const_cast<MemoryStoreFiles *>(this)->calls[operation];
    if (const auto failure = m_failures.find(operation); failure != m_failures.end()) {
        const QString reason = failure.value();
        m_failures.erase(failure);
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("memory: %1").arg(reason), reason);
    }
}

StoreListing MemoryStoreFiles::list() const
{
    count(List);
    return StoreListing{files.keys(), QString()};
}

std::optional<QByteArray> MemoryStoreFiles::read(const QString &name, qsizetype maxBytes) const
{
    count(Read);
    if (silentAfterListing)
        throw StoreFileError(StoreFileError::Unreachable, QStringLiteral("memory: no answer"),
                             QStringLiteral("the computer did not answer"));
    if (refused.contains(name))
        throw StoreFileError(StoreFileError::Refused, QStringLiteral("refused"), QStringLiteral("it was refused"));
    const auto it = files.constFind(name);
    if (it == files.cend())
        return std::nullopt;
    if (it->size() > maxBytes)
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("too large"), QStringLiteral("it is too large"));
    return *it;
}

void MemoryStoreFiles::write(const QString &name, const QByteArray &bytes)
{
    count(Write);
    files.insert(name, bytes);
}

void MemoryStoreFiles::create(const QString &name, const QByteArray &bytes)
{
    count(Create);
    if (files.contains(name))
        throw StoreFileError(StoreFileError::NameTaken, QStringLiteral("taken"), QStringLiteral("it exists"));
    files.insert(name, bytes);
}

void MemoryStoreFiles::remove(const QString &name)
{
    count(Remove);
    files.remove(name);
}

} // namespace qvpvr::test
