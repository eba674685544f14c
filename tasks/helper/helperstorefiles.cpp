/*
 * Reaches a store on another PC, and the PCs of the network, through a separate helper program
 * spoken to over its standard input and output. HelperProcess starts the helper on first use,
 * sends each question as a frame tagged with a fresh id, and waits in a Wait until take() files
 * the answer under that id, the wait runs out, or the user cancels. An unanswered question kills
 * the helper, so the next question starts a new one. HelperStoreFiles implements StoreFiles on it,
 * sending Op::Open whenever the helper is new, and HelperNetworkPcs asks for listings, versions
 * and addresses.
 */
#include "helperstorefiles.h"

#include "taskstore.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <unistd.h>

namespace qvpvr {

using namespace storehelper;

namespace {

// A store's question covers a connection (each address tried within the store's timeout), the log
// in and the answer; the listing covers DNS-SD's browsing and the resolution of every PC.
std::chrono::milliseconds storeBound(const SftpOptions &options)
{
    // Example: a 10 second store timeout gives a bound of 55 seconds.
    return options.timeout * 4 + std::chrono::seconds(15);
}
constexpr std::chrono::seconds kListingBound{60};
constexpr std::chrono::seconds kPcBound{30};
// A helper that has nothing to do ends when its input ends; this long it is given to.
constexpr int kLetGoMs = 1000;

// Serializes the arguments, in order, into one byte array on a stream set up by prepare.
template<typename... Args>
QByteArray arguments(const Args &...args)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    prepare(out);
    (out << ... << args);
    return bytes;
}

// What an answer carries, read in the order it was written.
class Reading
{
public:
    // m_bytes is declared before m_in, so the buffer exists when the stream is built over it and
    // lives as long as the stream.
    explicit Reading(QByteArray bytes) : m_bytes(std::move(bytes)), m_in(m_bytes) { prepare(m_in); }
    template<typename T>
    Reading &operator>>(T &value)
    {
        m_in >> value;
        return *this;
    }
    QDataStream &stream() { return m_in; }
    // Reading past the end of an answer sets the stream's status, so a cut-off answer is caught
    // here, after all fields were read, as a Failed StoreFileError.
    void expectWhole() const
    {
        if (m_in.status() != QDataStream::Ok)
            throw StoreFileError(StoreFileError::Failed,
                                 QStringLiteral("The store helper gave an answer that cannot be read."),
                                 QStringLiteral("a cut-off answer"));
    }

private:
    QByteArray m_bytes;
    QDataStream m_in;
};

} // namespace

QString storeHelperProgram()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral(QVPVR_HELPER_DIR_FROM_BIN "/qvstorehelper")));
}

// ---- the process ----

HelperProcess::HelperProcess(QString program) : m_program(std::move(program)) {}

// Closing the helper's input lets an idle helper end by itself. One that does not end within
// kLetGoMs is killed with its process group.
HelperProcess::~HelperProcess()
{
    if (!m_process)
        return;
    // Nothing is being asked: a helper that reads the end of its input ends by itself.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(kLetGoMs))
        stop();
    delete m_process;
}

bool HelperProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// Wires the process before starting it: each piece of output goes to take(), and when the helper
// ends, every question still waiting is woken and finds no answer. A start that fails within 30
// seconds leaves no process and throws Unreachable.
void HelperProcess::start()
{
    m_process = new QProcess;
    m_process->setProgram(m_program);
    // What the helper has to say beyond its answers (libssh's and its own warnings) goes where ours go.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own, so that ending it ends anything it started (an SSH proxy command).
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    QObject::connect(m_process, &QProcess::readyReadStandardOutput, m_process, [this] { take(); });
    QObject::connect(m_process, &QProcess::finished, m_process, [this] {
        take();
        for (Wait *wait : std::as_const(m_waiting))
            wait->done();
    });
    m_process->start(QIODevice::ReadWrite);
    if (!m_process->waitForStarted(30000)) {
        const QString why = m_process->errorString();
        delete m_process;
        m_process = nullptr;
        throw StoreFileError(StoreFileError::Unreachable,
                             QStringLiteral("The store helper %1 could not be started: %2").arg(m_program, why), why);
    }
}

// Clears m_process first and disconnects the signals, so a reentrant take() or stop() finds
// nothing to do. The buffer and any unclaimed answers go with the process, and every waiting
// question is woken and, finding no answer, reports the helper as ended.
void HelperProcess::stop()
{
    if (!m_process)
        return;
    QProcess *process = std::exchange(m_process, nullptr);
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    if (process->state() != QProcess::NotRunning) {
        if (const qint64 pid = process->processId(); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process->kill();
        process->waitForFinished(5000);
    }
    // Not deleted here: this may run from within one of its signals.
    process->deleteLater();
    m_buffer.clear();
    m_answers.clear();
    for (Wait *wait : std::as_const(m_waiting))
        wait->done();
}

// Appends whatever arrived and cuts every whole frame out of the buffer, leaving a partial one for
// the next read. Each message is a 4-byte id followed by the answer. The answer is kept even when
// no one waits yet, since ask checks m_answers before it waits.
void HelperProcess::take()
{
    if (!m_process)
        return;
    m_buffer += m_process->readAllStandardOutput();
    try {
        while (const std::optional<QByteArray> message = takeFrame(m_buffer, storehelper::From::Helper)) {
            // A message shorter than an id plus the outcome byte is skipped.
            if (message->size() < 5)
                continue;
            Reading in(*message);
            quint32 id = 0;
            in >> id;
            m_answers.insert(id, message->mid(4));
            if (Wait *wait = m_waiting.value(id))
                wait->done();
        }
    } catch (const StoreFileError &e) {
        qWarning("%s", qPrintable(e.message()));
        stop(); // the waits end and find no answer
    }
}

// Kills the helper and reports the question as Unreachable. The next ask starts a new helper.
void HelperProcess::unanswered(const QString &message, const QString &reason)
{
    stop();
    throw StoreFileError(StoreFileError::Unreachable, message, reason);
}

// Starts a fresh helper when none runs. The question is framed as id, op byte and args. The
// answer's first byte is the outcome, and the rest is returned without it. A Failed outcome is
// thrown as the error the helper wrote after that byte.
QByteArray HelperProcess::ask(Op op, const QByteArray &args, const Asking &asking)
{
    if (!isRunning()) {
        stop();
        start();
    }
    const quint32 id = ++m_last;
    m_cancelled = false;
    m_process->write(frame(arguments(id, quint8(op)) + args));

    WaitEnd end = WaitEnd::Done;
    // The answer may already be in hand if take() ran before this point. Otherwise the wait is
    // registered under the id so take() can end it.
    if (!m_answers.contains(id)) {
        Wait wait(asking.waitText, asking.bound);
        m_waiting.insert(id, &wait);
        end = wait.exec();
        m_waiting.remove(id);
    }
    if (m_answers.contains(id)) {
        const QByteArray answer = m_answers.take(id);
        Reading in(answer);
        quint8 outcome = 0;
        in >> outcome;
        if (Outcome(outcome) == Outcome::Failed)
            throw readError(in.stream());
        return answer.mid(1);
    }
    switch (end) {
    case WaitEnd::Cancelled:
        // m_cancelled stays set through the stop that follows, so a caller such as
        // HelperNetworkPcs::lookUp can tell the user's cancel from a failure.
        m_cancelled = true;
        unanswered(QStringLiteral("%1 was not waited for.").arg(asking.subject), QStringLiteral("not waited for"));
    case WaitEnd::TimedOut:
        unanswered(QStringLiteral("%1 did not answer in %2 seconds.")
                       .arg(asking.subject)
                       .arg(std::chrono::ceil<std::chrono::seconds>(asking.bound).count()),
                   QStringLiteral("no answer"));
    // Done without an answer means the helper ended or stop() cleared the answers. Each path here
    // ends in unanswered, which throws.
    case WaitEnd::Done:
        break;
    }
    unanswered(QStringLiteral("The store helper ended while %1 was asked.").arg(asking.subject),
               QStringLiteral("the store helper ended"));
}

// ---- another PC's store ----

HelperStoreFiles::HelperStoreFiles(SftpAccount account, SftpOptions options, QString program)
    : m_account(std::move(account)), m_options(std::move(options)), m_helper(std::move(program))
{
}

QString HelperStoreFiles::location() const
{
    return sftpLocation(m_account, m_options.folder);
}

// A question to a helper that is not running is preceded by Op::Open, with the account, folder,
// SSH settings and, when a look-up is set, the address found for the computer. A failed Open
// throws before the real question is sent.
QByteArray HelperStoreFiles::ask(Op op, const QByteArray &args) const
{
    const Asking asking{QStringLiteral("Waiting for %1...").arg(m_account.computer), m_account.computer,
                        storeBound(m_options)};
    if (!m_helper.isRunning()) {
        // A new helper is told the store first; a listed PC's addresses come from the listing.
        const std::optional<SftpHost> host =
            m_options.lookUp ? m_options.lookUp(m_account.computer) : std::optional<SftpHost>();
        m_helper.ask(Op::Open,
                     arguments(m_account.computer, m_account.port, m_account.user, m_account.password,
                               m_options.folder, m_options.sshFolder, m_options.systemKnownHosts,
                               qint64(m_options.timeout.count()), host),
                     asking);
    }
    return m_helper.ask(op, args, asking);
}

StoreListing HelperStoreFiles::list() const
{
    // The listing is the folder's names and a refusal text. TaskStore::readAll treats the text as
    // a refusal only when it is not empty.
    Reading in(ask(Op::List));
    StoreListing listing;
    in >> listing.names >> listing.refusal;
    in.expectWhole();
    return listing;
}

std::optional<QByteArray> HelperStoreFiles::read(const QString &name, qsizetype maxBytes) const
{
    Reading in(ask(Op::Read, arguments(name, qint64(maxBytes))));
    // The result is empty when the file is not there. A failure of the file arrives as the
    // helper's Failed outcome and is thrown by ask.
    std::optional<QByteArray> data;
    in >> data;
    in.expectWhole();
    return data;
}

// Per-file failures come back in the answer as a failed flag followed by the error. A failure of
// the whole question becomes the error of every file, so the result always has one entry per name.
QList<StoreRead> HelperStoreFiles::readMany(const QStringList &names, qsizetype maxBytes) const
{
    QList<StoreRead> reads;
    try {
        Reading in(ask(Op::ReadMany, arguments(names, qint64(maxBytes))));
        qint32 count = 0;
        in >> count;
        // The status check ends the loop at a short answer, so a count read from a broken answer
        // does not drive it further.
        for (qint32 i = 0; i < count && in.stream().status() == QDataStream::Ok; ++i) {
            StoreRead read;
            bool failed = false;
            in >> read.data >> failed;
            if (failed)
                read.error = readError(in.stream());
            reads.append(read);
        }
        in.expectWhole();
        if (reads.size() != names.size())
            throw StoreFileError(StoreFileError::Failed, QStringLiteral("The store helper gave an answer that cannot be read."),
                                 QStringLiteral("%1 files for %2").arg(reads.size()).arg(names.size()));
    } catch (const StoreFileError &e) {
        // One question for them all: its failure is every file's.
        reads = QList<StoreRead>(names.size(), StoreRead{std::nullopt, e});
    }
    return reads;
}

void HelperStoreFiles::write(const QString &name, const QByteArray &bytes)
{
    ask(Op::Write, arguments(name, bytes));
}

void HelperStoreFiles::create(const QString &name, const QByteArray &bytes)
{
    ask(Op::Create, arguments(name, bytes));
}

void HelperStoreFiles::remove(const QString &name)
{
    ask(Op::Remove, arguments(name));
}

void HelperStoreFiles::writeMany(const QList<QPair<QString, QByteArray>> &files)
{
    ask(Op::WriteMany, arguments(files));
}

// ---- the PCs of the network ----

HelperNetworkPcs::HelperNetworkPcs(QString program) : m_helper(std::move(program)) {}

// Sends a question with one text argument and reads one text answer. Any failure is logged and
// gives empty text.
QString HelperNetworkPcs::askText(Op op, const QString &argument, const Asking &asking)
{
    try {
        Reading in(m_helper.ask(op, arguments(argument), asking));
        QString text;
        in >> text;
        in.expectWhole();
        return text;
    } catch (const StoreFileError &e) {
        qWarning("%s", qPrintable(e.message()));
        return {};
    }
}

// The first argument is not sent to the helper.
QString HelperNetworkPcs::EnumerateServers(qint32, const QString &domain)
{
    return askText(Op::Enumerate, domain,
                   {QStringLiteral("Listing the PCs of the network..."), QStringLiteral("The listing of the network"),
                    kListingBound});
}

QString HelperNetworkPcs::GetServerVersion(const QString &serverName)
{
    return askText(Op::Version, serverName,
                   {QStringLiteral("Asking %1 for its version...").arg(serverName), serverName, kPcBound});
}

// Asks this object's own helper, a process apart from any store's. The address it returns goes
// into a store's Op::Open.
std::optional<SftpHost> HelperNetworkPcs::lookUp(const QString &name)
{
    if (!mayBeListedPc(name))
        return std::nullopt; // not a question for the helper
    try {
        Reading in(m_helper.ask(Op::LookUp, arguments(name),
                                              {QStringLiteral("Looking for %1 on the network...").arg(name), name,
                                               kPcBound}));
        std::optional<SftpHost> host;
        in >> host;
        in.expectWhole();
        return host;
    } catch (const StoreFileError &e) {
        if (m_helper.cancelled())
            throw; // the user stopped waiting: nothing is to be connected after it
        qWarning("%s", qPrintable(e.message()));
        return std::nullopt; // the system's resolver may know it
    }
}

// The computer text is split by splitComputerName into host and port, and the store gets a helper
// process of its own.
std::shared_ptr<TaskStore> openHelperTaskStore(const QString &computer, const QString &user, const QString &password,
                                               const SftpOptions &options)
{
    const auto [host, port] = splitComputerName(computer);
    return std::make_shared<TaskStore>(
        std::make_shared<HelperStoreFiles>(SftpAccount{host, port, user, password}, options));
}

// Each store opened gets a copy of options whose lookUp asks pcs. The lambda holds the shared
// pointer, so pcs lives as long as the opener and every store opened through it.
TaskScheduler::RemoteStoreOpener helperStoreOpener(std::shared_ptr<HelperNetworkPcs> pcs, SftpOptions options)
{
    options.lookUp = [pcs](const QString &name) { return pcs->lookUp(name); };
    return [options](const QString &computer, const QString &user, const QString &password) {
        return openHelperTaskStore(computer, user, password, options);
    };
}

} // namespace qvpvr
