#pragma once
// Another PC's task store and the PCs of the network, asked through the store helper
// (qvstorehelper), a process of its own: libssh and the Avahi client stay out of the windows'
// process, and a PC that stops answering holds up the helper only. Each question waits through a
// Wait: the windows repaint and take the remote's keys meanwhile, and Escape, Cancel or the bound
// end the helper, and the question with it, as Unreachable.
#include "networkpcs.h"
#include "sftpaccount.h"
#include "storefiles.h"
#include "storeprotocol.h"
#include "taskscheduler.h"

#include <QHash>
#include <chrono>
#include <memory>

class QProcess;

namespace qvpvr {

// The helper: beside the program in the installed layout's libexec folder (the build tree has the
// same layout).
QString storeHelperProgram();

// What a question says while it waits, and for how long it may.
struct Asking
{
    QString waitText; // "Waiting for pc1..."
    QString subject;  // what the messages name: "pc1", "The PCs of the network"
    std::chrono::milliseconds bound;
};

// One helper process: started on the first question, and again on the first after it was ended.
// Use it from the window's thread.
class HelperProcess
{
public:
    explicit HelperProcess(QString program = storeHelperProgram());
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // Asks op with its arguments (as storeprotocol.h gives them) and returns what the answer
    // carries. Throws StoreFileError: the helper's own, or Unreachable when the user stopped
    // waiting, the bound passed, or the helper could not start or ended.
    QByteArray ask(storehelper::Op op, const QByteArray &arguments, const Asking &asking);
    bool isRunning() const;
    // Whether the last question ended because the user stopped waiting.
    bool cancelled() const { return m_cancelled; }
    // Ends the helper and everything it started, now.
    void stop();

private:
    void start();
    void take(); // the answers that have come
    [[noreturn]] void unanswered(const QString &message, const QString &reason);

    QString m_program;
    QProcess *m_process = nullptr;
    QByteArray m_buffer;
    QHash<quint32, QByteArray> m_answers;   // by request number: outcome and result
    QHash<quint32, class Wait *> m_waiting; // the questions being waited for
    quint32 m_last = 0;
    bool m_cancelled = false;
};

// The files of another PC's store through a helper of their own, which ends with them.
class HelperStoreFiles : public StoreFiles
{
public:
    // options.lookUp, when set, is asked for the PC's addresses before the helper connects.
    HelperStoreFiles(SftpAccount account, SftpOptions options, QString program = storeHelperProgram());

    QString location() const override;
    StoreListing list() const override;
    std::optional<QByteArray> read(const QString &name, qsizetype maxBytes) const override;
    QList<StoreRead> readMany(const QStringList &names, qsizetype maxBytes) const override;
    void write(const QString &name, const QByteArray &bytes) override;
    void create(const QString &name, const QByteArray &bytes) override;
    void remove(const QString &name) override;
    void writeMany(const QList<QPair<QString, QByteArray>> &files) override;

private:
    QByteArray ask(storehelper::Op op, const QByteArray &arguments = {}) const;

    SftpAccount m_account;
    SftpOptions m_options;
    mutable HelperProcess m_helper;
};

// The PCs of the network through a helper that lives as long as this object, so that the PC
// picked from a listing is found in it.
class HelperNetworkPcs : public NetworkPcs
{
public:
    explicit HelperNetworkPcs(QString program = storeHelperProgram());

    // "" when the listing fails, is not waited for or finds none.
    QString EnumerateServers(qint32 serverType, const QString &domain) override;
    QString GetServerVersion(const QString &serverName) override;
    // Where a PC named as the listing names it is reached; nothing for an address or a DNS name,
    // or when nobody answers. Throws StoreFileError when the user stopped waiting.
    std::optional<SftpHost> lookUp(const QString &name);
    bool stopped() const override { return m_helper.cancelled(); }

private:
    // A question answered with a text; "" when it failed.
    QString askText(storehelper::Op op, const QString &argument, const Asking &asking);

    HelperProcess m_helper;
};

// Opens another PC's task store through a helper of its own, a PC of pcs's listing reached at the
// addresses the listing gave: what TaskScheduler::RemoteStoreOpener asks.
std::shared_ptr<TaskStore> openHelperTaskStore(const QString &computer, const QString &user, const QString &password,
                                               const SftpOptions &options = {});
TaskScheduler::RemoteStoreOpener helperStoreOpener(std::shared_ptr<HelperNetworkPcs> pcs, SftpOptions options = {});

} // namespace qvpvr
