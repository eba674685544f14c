#pragma once
// An SSH server of the test's own on 127.0.0.1: sshd with a throwaway configuration, host key and
// user key, made in a temporary folder and ended when the object goes, whatever happened. Also a
// throwaway account for password logins, made only as root and removed again.
#include "sftpstorefiles.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace qvpvr::test {

class SshServer
{
public:
    SshServer();
    ~SshServer();

    // Starts sshd; the empty string when it runs, otherwise why it cannot (for QSKIP).
    QString start();
    void stop();

    quint16 port() const { return m_port; }
    QString computer() const { return QStringLiteral("127.0.0.1"); }
    QString folder() const { return m_dir.path(); }
    // The client's ~/.ssh: the test user's key and known_hosts with the server's key.
    QString clientSshFolder() const { return m_dir.filePath(QStringLiteral("client")); }
    // A client folder with known_hosts but no key: only a password can log in.
    QString keylessSshFolder() const { return m_dir.filePath(QStringLiteral("keyless")); }
    // The server's key, as ssh-keygen shows it: "SHA256:...".
    QString hostFingerprint() const { return m_fingerprint; }
    // Replaces known_hosts in both client folders with these lines.
    void setKnownHosts(const QByteArray &lines) const;
    // The server's key under the name (the address by default) and port used.
    QByteArray knownHostsLine(const QString &name = {}) const;
    // A known_hosts line for another key under the same name: as if the key had changed.
    QByteArray otherKeyLine(const QString &name = {}) const;

    // Options for a store in folder (absolute) reached as the current user with the test's key.
    SftpOptions options(const QString &storeFolder, const QString &sshFolder = {}) const;
    SftpAccount account(const QString &user, const QString &password = {}) const;
    static QString currentUser();

    // Stops or resumes everything sshd started for the connections (the sessions' processes).
    void pauseSessions(bool paused) const;

    // The file transfer runs through the test's packet filters (not when only sshd's built-in
    // server is installed). The next channel to open ends at its first write request, while its
    // SSH session lives; while forging, a listed "XY%x.task" reaches the client as "../x.task".
    bool canFilter() const;
    void endChannelAtNextWrite() const;
    void forgeListedNames(bool forge) const;

private:
    QString makeKey(const QString &path) const;
    QString filterFolder() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_sshd;
    quint16 m_port = 0;
    QString m_fingerprint;
};

// A user made for password logins: as root only, with a home of its own, removed when it goes.
class ThrowawayUser
{
public:
    ThrowawayUser();
    ~ThrowawayUser();
    // The empty string when made, otherwise why not (for QSKIP).
    QString make();

    QString name() const { return m_name; }
    QString password() const { return m_password; }
    QString home() const { return m_home; }
    // Makes a folder below the home, owned by the user, with mode.
    QString makeFolder(const QString &relative, int mode) const;

private:
    QTemporaryDir m_parent;
    QString m_name;
    QString m_password;
    QString m_home;
    bool m_made = false;
};

// Runs a program with arguments (never a shell) and input; its exit code, or -1.
int runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
               QByteArray *output = nullptr);

} // namespace qvpvr::test
