/*
 * Reports changes in watched folders from one non-blocking inotify descriptor. A socket notifier
 * calls onReadable, which empties the queue, emitting changed for each event and overflowed when
 * the kernel dropped events. If inotify_init1 fails, add returns -1 and no signal ever comes.
 */
#include "folderwatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace qvpvr {

FolderWatch::FolderWatch(QObject *parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::onReadable);
    }
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWatch::add(const QString &folder, quint32 mask)
{
    if (m_fd < 0)
        return -1;
    // IN_ONLYDIR makes the watch fail on anything that is not a folder.
    return ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask | IN_ONLYDIR);
}

void FolderWatch::remove(int watch)
{
    if (m_fd >= 0 && watch >= 0)
        ::inotify_rm_watch(m_fd, watch);
}

void FolderWatch::onReadable()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // On the empty non-blocking queue, EAGAIN ends the draining.
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Records vary in length: the header plus len padded name bytes.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                Q_EMIT overflowed();
                continue;
            }
            Q_EMIT changed(event->wd, event->mask, event->len ? QFile::decodeName(event->name) : QString());
        }
    }
}

} // namespace qvpvr
