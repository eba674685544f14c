#pragma once
// Other PCs of the network for the remote scheduler's tests: a listing the test writes, and task
// stores in memory that a window's task scheduler opens as the account typed in the dialog, or
// fails to open as an unreachable PC or a refused login does.
#include "error.h"
#include "localtaskstore.h"
#include "memorystorefiles.h"
#include "networkpcs.h"
#include "taskscheduler.h"
#include "testservices.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <memory>

namespace qvpvr::test {

class ListedPcs : public NetworkPcs
{
public:
    QString listing;                 // what EnumerateServers answers
    QMap<QString, QString> versions; // by name; a PC without one does not answer
    QStringList domainsAsked;
    QString stopAt; // the user stops waiting while this PC is asked
    bool userStopped = false;

    QString EnumerateServers(qint32, const QString &domain) override
    {
        domainsAsked.append(domain);
        userStopped = false;
        return listing;
    }
    QString GetServerVersion(const QString &name) override
    {
        userStopped = name == stopAt;
        return userStopped ? QString() : versions.value(name);
    }
    bool stopped() const override { return userStopped; }
};

struct OpenRecord
{
    QString computer;
    QString user;
    QString password;
};

class OtherPcs
{
public:
    QMap<QString, std::shared_ptr<MemoryStoreFiles>> stores; // by PC name, without backslashes
    QSet<QString> unreachable;                               // opening throws
    QString password;                                        // when set, another one is refused
    QList<OpenRecord> opened;

    std::shared_ptr<MemoryStoreFiles> add(const QString &name)
    {
        auto files = std::make_shared<MemoryStoreFiles>();
        stores.insert(name, files);
        return files;
    }

    // The windows of these services reach these PCs; this object must outlive them.
    void attach(TestServices &t)
    {
        auto local = std::make_shared<LocalTaskStore>(t.services.taskStoreFolder());
        t.services.makeTaskScheduler = [this, local, clock = t.services.clock] {
            return std::make_unique<TaskScheduler>(local, clock,
                                                   [this](const QString &computer, const QString &user,
                                                          const QString &pass) { return open(computer, user, pass); });
        };
    }

    std::shared_ptr<TaskStore> open(const QString &computer, const QString &user, const QString &pass)
    {
        opened.append({computer, user, pass});
        if (unreachable.contains(computer))
            throw PlatformError(QStringLiteral("%1 cannot be reached").arg(computer));
        if (!password.isEmpty() && pass != password)
            throw PlatformError(QStringLiteral("%1 refused the login of %2").arg(computer, user));
        const auto files = stores.constFind(computer);
        if (files == stores.cend())
            throw PlatformError(QStringLiteral("%1 is not known").arg(computer));
        return std::make_shared<TaskStore>(*files);
    }
};

} // namespace qvpvr::test
