// qvstorehelper: another PC's task store over SFTP and the PCs of the network over DNS-SD, asked
// for the windows' process, which starts it and speaks to it over its standard input and output
// (storeprotocol.h). One question at a time, answered in order; it ends when its input ends. The
// windows' process ends it whenever the user stops waiting: nothing here needs tidying up then,
// as every save on the other PC replaces a file whole or not at all.
#include "netapi.h"
#include "remotetaskstore.h"
#include "sftpstorefiles.h"
#include "storeprotocol.h"

#include <QCoreApplication>
#include <QIODevice>
#include <cerrno>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace qvpvr;
using namespace qvpvr::storehelper;

namespace {

class Helper
{
public:
    // The answer to one request, its number first.
    QByteArray answer(const QByteArray &request)
    {
        QDataStream in(request);
        prepare(in);
        quint32 id = 0;
        quint8 op = 0;
        in >> id >> op;
        QByteArray result;
        std::optional<StoreFileError> failure;
        try {
            QDataStream out(&result, QIODevice::WriteOnly);
            prepare(out);
            run(Op(op), in, out);
            if (in.status() != QDataStream::Ok)
                throw StoreFileError(StoreFileError::Failed, QStringLiteral("The store helper was asked something it cannot read."),
                                     QStringLiteral("a cut-off request"));
        } catch (const StoreFileError &e) {
            failure = e;
        } catch (const PlatformError &e) {
            failure = StoreFileError(StoreFileError::Failed, e.message(), e.message());
        } catch (const std::exception &e) {
            const QString what = QString::fromLocal8Bit(e.what());
            failure = StoreFileError(StoreFileError::Failed, what, what);
        }
        QByteArray head;
        QDataStream headOut(&head, QIODevice::WriteOnly);
        prepare(headOut) << id;
        if (failure) {
            headOut << quint8(Outcome::Failed) << *failure;
            return head;
        }
        headOut << quint8(Outcome::Succeeded);
        return head + result;
    }

private:
    void run(Op op, QDataStream &in, QDataStream &out)
    {
        switch (op) {
        case Op::Open: {
            SftpAccount account;
            SftpOptions options;
            qint64 timeout = 0;
            std::optional<SftpHost> host;
            in >> account.computer >> account.port >> account.user >> account.password >> options.folder >>
                options.sshFolder >> options.systemKnownHosts >> timeout >> host;
            options.timeout = std::chrono::seconds(qMax<qint64>(1, timeout));
            if (host)
                options.lookUp = [host](const QString &) { return host; };
            m_store = std::make_unique<SftpStoreFiles>(account, options);
            return;
        }
        case Op::List: {
            const StoreListing listing = store().list();
            out << listing.names << listing.refusal;
            return;
        }
        case Op::Read: {
            QString name;
            qint64 maxBytes = 0;
            in >> name >> maxBytes;
            out << store().read(name, maxBytes);
            return;
        }
        case Op::ReadMany: {
            QStringList names;
            qint64 maxBytes = 0;
            in >> names >> maxBytes;
            const QList<StoreRead> reads = store().readMany(names, maxBytes);
            out << qint32(reads.size());
            for (const StoreRead &read : reads) {
                out << read.data << read.error.has_value();
                if (read.error)
                    out << *read.error;
            }
            return;
        }
        case Op::Write:
        case Op::Create: {
            QString name;
            QByteArray bytes;
            in >> name >> bytes;
            if (op == Op::Write)
                store().write(name, bytes);
            else
                store().create(name, bytes);
            return;
        }
        case Op::Remove: {
            QString name;
            in >> name;
            store().remove(name);
            return;
        }
        case Op::WriteMany: {
            QList<QPair<QString, QByteArray>> files;
            in >> files;
            store().writeMany(files);
            return;
        }
        case Op::Enumerate: {
            QString domain;
            in >> domain;
            out << pcs().EnumerateServers(-1, domain);
            return;
        }
        case Op::Version: {
            QString name;
            in >> name;
            out << pcs().GetServerVersion(name);
            return;
        }
        case Op::LookUp: {
            QString name;
            in >> name;
            out << lookUpListedPc(pcs(), name);
            return;
        }
        }
        throw StoreFileError(StoreFileError::Failed, QStringLiteral("The store helper was asked something it does not know."),
                             QStringLiteral("request %1").arg(int(op)));
    }

    SftpStoreFiles &store()
    {
        if (!m_store)
            throw StoreFileError(StoreFileError::Failed, QStringLiteral("The store helper has no store open."),
                                 QStringLiteral("no store open"));
        return *m_store;
    }

    clsNetAPI &pcs()
    {
        if (!m_pcs)
            m_pcs = std::make_unique<clsNetAPI>();
        return *m_pcs;
    }

    std::unique_ptr<SftpStoreFiles> m_store;
    std::unique_ptr<clsNetAPI> m_pcs; // keeps its last listing: the PC picked from it is found there
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The listing's D-Bus answers arrive as events of the application.
    QCoreApplication app(argc, argv);
    // The answers keep the standard output as it was given; whatever a library prints goes to the
    // standard error instead, where it cannot be taken for an answer.
    const int answers = ::dup(STDOUT_FILENO);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    std::signal(SIGPIPE, SIG_IGN);

    Helper helper;
    QByteArray buffer;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return 0; // the windows' process let go
        if (n < 0)
            return 1;
        buffer.append(chunk, n);
        try {
            while (const std::optional<QByteArray> request = takeFrame(buffer, From::Program)) {
                if (!writeAll(answers, frame(helper.answer(*request))))
                    return 1;
            }
        } catch (const StoreFileError &e) {
            qCritical("qvstorehelper: %s", qPrintable(e.message()));
            return 2;
        }
    }
}
