/*
 * Runs a private OpenSSH server for the SFTP tests and a throwaway login user for password tests.
 * start makes three ed25519 keys in a temporary folder, writes authorized_keys, sshd_config and
 * known_hosts, then launches sshd on a free loopback port and waits until it accepts connections.
 * When the real sftp-server is installed, the sftp subsystem runs through a Perl packet filter on
 * each side of it. Tests switch those filters by creating or removing files in the filter folder.
 * stop, also called by the destructor, ends sshd and every process below it.
 */
#include "sshserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvpvr::test {

namespace {

// start refuses to run unless both programs exist at these fixed paths.
const QString kSshd = QStringLiteral("/usr/sbin/sshd");
const QString kKeygen = QStringLiteral("/usr/bin/ssh-keygen");

// One direction of an SFTP channel, packet by packet (a 4-byte length, then the packet):
//   filter.pl in DIR   client to server; with DIR/cut-at-write present when the channel opens,
//                      the trigger is taken and the channel ends at the first write request
//   filter.pl out DIR  server to client; while DIR/forge-names is present, the name "XY%x.task"
//                      reads "../x.task" (as long, so every length stays right)
const QByteArray kPacketFilter = R"perl(use strict;
use warnings;
my ($mode, $dir) = @ARGV;
binmode STDIN;
binmode STDOUT;
sub readn {
    my ($n) = @_;
    my $buf = '';
    while (length($buf) < $n) {
        my $r = sysread(STDIN, $buf, $n - length($buf), length($buf));
        return undef unless $r;
    }
    return $buf;
}
my $cut = 0;
if ($mode eq 'in' && -e "$dir/cut-at-write") {
    $cut = unlink("$dir/cut-at-write");
}
while (defined(my $head = readn(4))) {
    my $body = readn(unpack('N', $head));
    last unless defined $body;
    exit 0 if $cut && length($body) > 0 && ord($body) == 6;
    if ($mode eq 'out' && -e "$dir/forge-names") {
        $body =~ s/XY%x\.task/..\/x.task/g;
    }
    my $out = $head . $body;
    while (length($out) > 0) {
        my $w = syswrite(STDOUT, $out);
        exit 1 unless defined $w;
        substr($out, 0, $w) = '';
    }
}
)perl";

// True only if the file opened and every byte was written; the existing content is truncated
// first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, so a missing file looks the same as an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A port nobody listens on now; sshd takes it a moment later.
quint16 freePort()
{
    // Binding to port 0 makes the kernel choose a free port, which getsockname reads back. Closing
    // the socket frees it again, so another process could take it before sshd does. Returns 0 if
    // bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The connect succeeds only once something is listening on the loopback port, and the probe
// connection is closed at once.
bool accepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Each character is drawn on its own from chars, using the global random generator.
QString randomText(int length, const char *chars)
{
    const int n = int(qstrlen(chars));
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(chars[QRandomGenerator::global()->bounded(n)]);
    return s;
}

// Every process below pid, children first in no particular order.
QList<pid_t> descendants(pid_t root)
{
    // Walks the tree breadth first and rescans /proc for every parent. A process that has exited
    // reads back empty and is skipped.
    QList<pid_t> found;
    QList<pid_t> parents{root};
    while (!parents.isEmpty()) {
        const pid_t parent = parents.takeFirst();
        const QStringList tasks = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : tasks) {
            bool ok = false;
            const pid_t pid = entry.toInt(&ok);
            if (!ok)
                continue;
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            // The command name in stat may hold spaces or brackets, so parsing starts after the
            // last ')'. For "812 (sshd) S 500 ..." the rest is "S 500 ...", and field 1, 500, is
            // the parent pid.
            const qsizetype close = stat.lastIndexOf(')');
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toInt() == parent) {
                found.append(pid);
                parents.append(pid);
            }
        }
    }
    return found;
}

} // namespace

// Returns the exit code, or -1 in three cases: the program did not start within 10 s, it ran past
// 30 s and was killed, or it crashed. Closing the write channel after the input gives the program
// end of file on standard input.
int runProgram(const QString &program, const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

SshServer::SshServer() = default;

SshServer::~SshServer()
{
    // Stopping here means no sshd or session outlives the object.
    stop();
}

QString SshServer::currentUser()
{
    // The effective user's login name, or empty without a passwd entry. It names the
    // authorized_keys file that the config's %u selects.
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString SshServer::makeKey(const QString &path) const
{
    // Old key files are removed first, so ssh-keygen never finds an existing key to ask about. The
    // empty -N argument gives a key with no passphrase.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    if (runProgram(kKeygen,
                   {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                    QString(), QStringLiteral("-C"), QStringLiteral("qvpvr test"), QStringLiteral("-f"), path})
        != 0)
        return QStringLiteral("ssh-keygen could not make a key");
    return QString();
}

QString SshServer::filterFolder() const
{
    return m_dir.filePath(QStringLiteral("sftp"));
}

bool SshServer::canFilter() const
{
    // True only after start has installed the wrapper, which happens only when the real
    // sftp-server exists.
    return QFile::exists(QDir(filterFolder()).filePath(QStringLiteral("sftp.sh")));
}

void SshServer::endChannelAtNextWrite() const
{
    // The in filter looks for this file only when a channel opens, and deletes it there. So it
    // acts once, on the next channel opened.
    writeFile(QDir(filterFolder()).filePath(QStringLiteral("cut-at-write")), QByteArray());
}

void SshServer::forgeListedNames(bool forge) const
{
    // The out filter checks for this file on every packet, so the change also applies to channels
    // already open.
    const QString trigger = QDir(filterFolder()).filePath(QStringLiteral("forge-names"));
    if (forge)
        writeFile(trigger, QByteArray());
    else
        QFile::remove(trigger);
}

// Returns an empty string on success, otherwise the reason. The port must be chosen before the
// config and the known_hosts lines are written.
QString SshServer::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    if (!QFile::exists(kSshd) || !QFile::exists(kKeygen))
        return QStringLiteral("sshd or ssh-keygen is not installed (openssh-server)");
    const QString user = currentUser();
    QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("client"));
    dir.mkpath(QStringLiteral("keyless"));
    const QString hostKey = dir.filePath(QStringLiteral("host_ed25519"));
    const QString userKey = QDir(clientSshFolder()).filePath(QStringLiteral("id_ed25519"));
    // other_ed25519 is never given to sshd; otherKeyLine uses it to list a host key the server
    // does not present.
    for (const QString &key : {hostKey, userKey, dir.filePath(QStringLiteral("other_ed25519"))})
        if (const QString why = makeKey(key); !why.isEmpty())
            return why;
    writeFile(dir.filePath(QStringLiteral("authorized_keys.") + user), readFile(userKey + QStringLiteral(".pub")));
    QByteArray listing;
    runProgram(kKeygen,
               {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
                hostKey + QStringLiteral(".pub")},
               {}, &listing);
    // ssh-keygen -l prints "bits fingerprint comment (type)", so field 1 is the SHA256
    // fingerprint. If the listing fails, this is empty.
    m_fingerprint = QString::fromLatin1(listing.split(' ').value(1));

    // sshd runs as root with privilege separation, which needs this empty folder.
    if (::geteuid() == 0 && !QFileInfo::exists(QStringLiteral("/run/sshd")))
        ::mkdir("/run/sshd", 0755);
    m_port = freePort();
    const QString realServer = QStringLiteral("/usr/lib/openssh/sftp-server");
    QString sftpServer = QStringLiteral("internal-sftp");
    // Without it, sshd's internal-sftp serves files, no filters run and canFilter stays false.
    if (QFile::exists(realServer)) {
        // The file transfer runs through two packet filters, which a test can ask to end the
        // channel at the next write or to forge a listed name. Others may run them too (the
        // password login of a throwaway user): the folders are traversable.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0711);
        dir.mkpath(QStringLiteral("sftp"));
        ::chmod(QFile::encodeName(filterFolder()).constData(), 0755);
        const QString filter = QDir(filterFolder()).filePath(QStringLiteral("filter.pl"));
        const QString wrapper = QDir(filterFolder()).filePath(QStringLiteral("sftp.sh"));
        writeFile(filter, kPacketFilter);
        // Client packets pass through the in filter, then the server, then the out filter back to
        // the client.
        writeFile(wrapper, QStringLiteral("#!/bin/sh\nperl '%1' in '%2' | '%3' | perl '%1' out '%2'\n")
                               .arg(filter, filterFolder(), realServer)
                               .toUtf8());
        ::chmod(QFile::encodeName(filter).constData(), 0755);
        ::chmod(QFile::encodeName(wrapper).constData(), 0755);
        sftpServer = wrapper;
    }
    const QString config = dir.filePath(QStringLiteral("sshd_config"));
    writeFile(config, QStringLiteral("ListenAddress 127.0.0.1:%1\n"
                                     "HostKey %2\n"
                                     "PidFile %3\n"
                                     "AuthorizedKeysFile %4/authorized_keys.%u\n"
                                     "StrictModes no\n"
                                     "UsePAM no\n"
                                     "PubkeyAuthentication yes\n"
                                     "PasswordAuthentication yes\n"
                                     "KbdInteractiveAuthentication no\n"
                                     "PermitRootLogin prohibit-password\n"
                                     "UseDNS no\n"
                                     "PrintMotd no\n"
                                     "AllowTcpForwarding no\n"
                                     "X11Forwarding no\n"
                                     "MaxAuthTries 10\n"
                                     "LogLevel INFO\n"
                                     "Subsystem sftp %5\n")
                          .arg(m_port)
                          .arg(hostKey, dir.filePath(QStringLiteral("sshd.pid")), m_dir.path(), sftpServer)
                          .toUtf8());
    // Both client folders trust the real host key before sshd starts.
    setKnownHosts(knownHostsLine());

    m_sshd = std::make_unique<QProcess>();
    m_sshd->setProcessChannelMode(QProcess::MergedChannels);
    m_sshd->setStandardOutputFile(dir.filePath(QStringLiteral("sshd.log")));
    // Ended with the test even when the test is killed or aborts.
    m_sshd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -D keeps sshd in the foreground as the child process, and -e sends its log to stderr, which
    // goes into sshd.log.
    m_sshd->start(kSshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
    if (!m_sshd->waitForStarted(10000)) {
        m_sshd.reset();
        return QStringLiteral("sshd does not start");
    }
    // 200 tries 50 ms apart. The loop stops early if sshd has exited.
    for (int i = 0; i < 200; ++i) { // ten seconds
        if (accepts(m_port))
            return QString();
        if (m_sshd->state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    // On failure the sshd log goes into the message, and stop ends the process.
    const QString log = QString::fromLocal8Bit(readFile(dir.filePath(QStringLiteral("sshd.log")))).trimmed();
    stop();
    return QStringLiteral("sshd did not start listening: %1").arg(log);
}

void SshServer::stop()
{
    // Nothing to do when sshd was never started or is already stopped, so the destructor may call
    // this after an explicit stop.
    if (!m_sshd)
        return;
    // A stopped process does not act on SIGTERM until it is continued, so paused sessions are
    // resumed first.
    pauseSessions(false);
    // The sessions of connections still open end with their connections; these are ended too,
    // so that nothing the test started outlives it.
    const QList<pid_t> sessions = descendants(pid_t(m_sshd->processId()));
    m_sshd->terminate();
    if (!m_sshd->waitForFinished(10000)) {
        m_sshd->kill();
        m_sshd->waitForFinished(10000);
    }
    for (pid_t pid : sessions)
        ::kill(pid, SIGTERM);
    m_sshd.reset();
}

void SshServer::setKnownHosts(const QByteArray &lines) const
{
    // Both client folders get the same lines, replacing what was there.
    writeFile(QDir(clientSshFolder()).filePath(QStringLiteral("known_hosts")), lines);
    writeFile(QDir(keylessSshFolder()).filePath(QStringLiteral("known_hosts")), lines);
}

QByteArray SshServer::knownHostsLine(const QString &name) const
{
    // Keeps the key type and base64 body of the .pub file and drops its comment, which gives a
    // line like "[name]:port ssh-ed25519 AAAA...". An empty name means computer() is used.
    const QByteArray key = readFile(m_dir.filePath(QStringLiteral("host_ed25519.pub"))).split(' ').mid(0, 2).join(' ');
    return QStringLiteral("[%1]:%2 ").arg(name.isEmpty() ? computer() : name).arg(m_port).toUtf8() + key + '\n';
}

QByteArray SshServer::otherKeyLine(const QString &name) const
{
    // Same form as knownHostsLine, but with a key sshd does not hold, so a client given this line
    // sees a host key mismatch.
    const QByteArray key = readFile(m_dir.filePath(QStringLiteral("other_ed25519.pub"))).split(' ').mid(0, 2).join(' ');
    return QStringLiteral("[%1]:%2 ").arg(name.isEmpty() ? computer() : name).arg(m_port).toUtf8() + key + '\n';
}

SftpOptions SshServer::options(const QString &storeFolder, const QString &sshFolder) const
{
    SftpOptions o;
    o.folder = storeFolder;
    o.sshFolder = sshFolder.isEmpty() ? clientSshFolder() : sshFolder;
    // A path inside the temporary folder that start never writes.
    o.systemKnownHosts = m_dir.filePath(QStringLiteral("no_system_known_hosts"));
    o.timeout = std::chrono::seconds(5);
    return o;
}

SftpAccount SshServer::account(const QString &user, const QString &password) const
{
    return SftpAccount{computer(), m_port, user, password};
}

void SshServer::pauseSessions(bool paused) const
{
    if (!m_sshd)
        return;
    // Stops or continues every process below sshd. The sshd process itself keeps running.
    for (pid_t pid : descendants(pid_t(m_sshd->processId())))
        ::kill(pid, paused ? SIGSTOP : SIGCONT);
}

ThrowawayUser::ThrowawayUser() = default;

ThrowawayUser::~ThrowawayUser()
{
    // The user is deleted only if useradd succeeded.
    if (m_made)
        runProgram(QStringLiteral("/usr/sbin/userdel"), {QStringLiteral("-f"), m_name});
}

QString ThrowawayUser::make()
{
    // Returns an empty string on success, otherwise the reason.
    if (::geteuid() != 0)
        return QStringLiteral("password logins need a throwaway user, and only root can make one");
    if (!QFile::exists(QStringLiteral("/usr/sbin/useradd")) || !QFile::exists(QStringLiteral("/usr/sbin/chpasswd")))
        return QStringLiteral("useradd or chpasswd is missing");
    // Its home must be reachable by it: the temporary folder is opened to others for that.
    ::chmod(QFile::encodeName(m_parent.path()).constData(), 0755);
    // A name of "qvt" followed by eight random lowercase letters.
    m_name = QStringLiteral("qvt") + randomText(8, "abcdefghijklmnopqrstuvwxyz");
    m_password = randomText(24, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    m_home = m_parent.filePath(QStringLiteral("home"));
    // -M creates no home and -N no group of the user's own; makeFolder creates the home later.
    if (runProgram(QStringLiteral("/usr/sbin/useradd"),
                   {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-d"), m_home, QStringLiteral("-s"),
                    QStringLiteral("/bin/sh"), m_name})
        != 0)
        return QStringLiteral("useradd could not make a user");
    // Set before chpasswd, so a user whose password could not be set is still deleted.
    m_made = true;
    // The password goes in on standard input, never on a command line.
    if (runProgram(QStringLiteral("/usr/sbin/chpasswd"), {}, (m_name + u':' + m_password + u'\n').toUtf8()) != 0)
        return QStringLiteral("chpasswd could not set the throwaway user's password");
    // Creates the home folder, owned by the user, with mode 0700.
    makeFolder(QString(), 0700);
    return QString();
}

// Creates each part of relative under the home, hands it to the user and sets mode 0700, then
// gives the last folder mode. For "a/b" with 0755: home/a stays 0700 and home/a/b ends at 0755.
// With an empty relative the home itself gets mode. Returns empty if a chown fails, and skips
// chown when the user is unknown.
QString ThrowawayUser::makeFolder(const QString &relative, int mode) const
{
    const passwd *pw = ::getpwnam(m_name.toLocal8Bit().constData());
    QString path = m_home;
    QDir().mkpath(m_home);
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        QDir().mkpath(path);
        if (pw && ::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return QString();
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }
    if (pw && ::chown(QFile::encodeName(m_home).constData(), pw->pw_uid, pw->pw_gid) != 0)
        return QString();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

} // namespace qvpvr::test
