#pragma once
// Named changes in folders, from one inotify descriptor: which file of which folder was written,
// moved in or out, removed or had its rights changed. QFileSystemWatcher says only that a folder
// changed, which would make the service read a whole store for every file.
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace qvpvr {

class FolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;

    bool isValid() const { return m_fd >= 0; }
    // Watches a folder for the inotify events in mask; returns the watch number, or -1.
    int add(const QString &folder, quint32 mask);
    void remove(int watch);

Q_SIGNALS:
    // name is empty for events of the folder itself (removed, moved away)
    void changed(int watch, quint32 mask, const QString &name);
    // The kernel dropped events: whoever relies on them must look at the folders again.
    void overflowed();

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qvpvr
