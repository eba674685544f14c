#pragma once
// An infrared remote through LIRC: reads the lines lircd sends on its socket
// ("CODE REPEAT KEYNAME REMOTE") and reports each key the program understands. Without lircd
// nothing happens but one line saying so; the socket is tried again now and then, so a lircd
// started later is found.
#include "remotekeymap.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace qvpvr {

class LircRemote : public QObject
{
    Q_OBJECT
public:
    // $LIRC_SOCKET_PATH, else lircd's own /var/run/lirc/lircd.
    static QString defaultSocket();

    explicit LircRemote(QString socketPath, QObject *parent = nullptr);
    ~LircRemote() override;
    void start();
    bool isConnected() const { return m_fd >= 0; }

    static constexpr int RetryMs = 10000;

Q_SIGNALS:
    void key(const qvpvr::RemoteKey &key, bool autoRepeat);
    void message(const QString &line);

private:
    void connectSocket();
    void readLines();
    void disconnectSocket();
    void takeLine(const QByteArray &line);

    QString m_path;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending; // a line not yet ended
    QTimer m_retry;
    bool m_toldAbsent = false;
};

} // namespace qvpvr
