// The desktop keyring through QtKeychain. Its jobs answer asynchronously over D-Bus; each call
// here waits for its job through a Wait: the window stays alive, Escape or Cancel gives up, and
// the bound ends a keyring that never answers.
#include "keyring.h"

#include "wait.h"

#include <qt6keychain/keychain.h>

namespace qvpvr {

namespace {

// The entries of this program in the keyring: one service, the key names the secret.
const QString kService = QStringLiteral("qvpvr");
// A keyring that shows an unlock prompt waits for the user: long enough for that, no longer.
constexpr std::chrono::milliseconds kWait = std::chrono::seconds(120);

// What a finished job said.
struct Outcome
{
    bool answered = false;
    bool cancelled = false; // the user stopped waiting
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Runs the job to its end and deletes it: at once when it answered, when it ends otherwise (a job
// deleted while its call is out could be called back after).
Outcome finish(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    // The plain-text file fallback would put the secret in a settings file: never.
    job->setInsecureFallback(false);
    Outcome outcome;
    Wait wait(QStringLiteral("Waiting for the keyring..."), kWait);
    QObject::connect(job, &QKeychain::Job::finished, &wait, [&](QKeychain::Job *j) {
        outcome.answered = true;
        outcome.error = j->error();
        outcome.errorText = j->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            outcome.text = read->textData();
        wait.done();
    });
    job->start();
    outcome.cancelled = wait.exec() == WaitEnd::Cancelled && !outcome.answered;
    if (outcome.answered) {
        job->deleteLater();
    } else {
        QObject::disconnect(job, nullptr, &wait, nullptr);
        job->setAutoDelete(true);
    }
    return outcome;
}

// Why a write or a removal did not happen, when the keyring never said.
QString unanswered(const Outcome &o)
{
    return o.cancelled ? QStringLiteral("The keyring was not waited for.") : QStringLiteral("The keyring did not answer.");
}

QString why(const Outcome &o)
{
    return o.errorText.isEmpty() ? QStringLiteral("error %1").arg(int(o.error)) : o.errorText;
}

class DesktopKeyring : public Keyring
{
public:
    std::optional<QString> read(const QString &key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(key);
        const Outcome o = finish(job);
        if (!o.answered || o.error != QKeychain::NoError)
            return std::nullopt;
        return o.text;
    }

    void write(const QString &key, const QString &secret) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setKey(key);
        job->setTextData(secret);
        const Outcome o = finish(job);
        if (!o.answered)
            throw PlatformError(unanswered(o));
        if (o.error != QKeychain::NoError)
            throw PlatformError(QStringLiteral("The keyring refused to keep the password: %1").arg(why(o)));
    }

    void remove(const QString &key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(key);
        const Outcome o = finish(job);
        if (!o.answered)
            throw PlatformError(unanswered(o));
        if (o.error != QKeychain::NoError && o.error != QKeychain::EntryNotFound)
            throw PlatformError(QStringLiteral("The keyring could not forget the password: %1").arg(why(o)));
    }
};

} // namespace

std::shared_ptr<Keyring> makeDesktopKeyring()
{
    return std::make_shared<DesktopKeyring>();
}

} // namespace qvpvr
