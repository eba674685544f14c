#pragma once
// Secrets the program remembers for the user (the remote scheduler's password), kept in the
// desktop's keyring and never in a file of the program. Windows ask through this interface, so
// that a test keeps its secrets in memory.
#include "error.h"

#include <QString>
#include <memory>
#include <optional>

namespace qvpvr {

class Keyring
{
public:
    virtual ~Keyring() = default;
    // The secret stored under key; nothing when none is stored or the keyring cannot be reached.
    virtual std::optional<QString> read(const QString &key) = 0;
    // Stores secret under key. Throws PlatformError, saying why without the secret, when it cannot.
    virtual void write(const QString &key, const QString &secret) = 0;
    // Forgets key; a key that is not stored is no error. Throws PlatformError when it cannot.
    virtual void remove(const QString &key) = 0;
};

// Remembers nothing: where no keyring can be reached.
class NoKeyring : public Keyring
{
public:
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    void write(const QString &, const QString &) override
    {
        throw PlatformError(QStringLiteral("No keyring is available to remember the password."));
    }
    void remove(const QString &) override {}
};

// The desktop keyring (Secret Service or KWallet, through QtKeychain). Never falls back to a plain
// file: without a keyring nothing is remembered. Defined in the library qvkeyring.
std::shared_ptr<Keyring> makeDesktopKeyring();

} // namespace qvpvr
