#pragma once
// A TV's own remote over HDMI-CEC, through libcec (loaded when the program starts reading it, so
// the program runs without it): the keys the TV passes on arrive as the keys the program
// understands. No libcec or no CEC adapter: one line says so and nothing else happens. Opening
// the adapter takes seconds, so it is done on a thread of its own.
#include "remotekeymap.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

namespace qvpvr {

class CecRemote : public QObject
{
    Q_OBJECT
public:
    explicit CecRemote(QObject *parent = nullptr);
    ~CecRemote() override; // closes the adapter, waiting for an opening that goes on
    void start();
    // What a key code of the TV's remote does; libcec's callback hands it over here.
    void pressed(int code);

Q_SIGNALS:
    void key(const qvpvr::RemoteKey &key, bool autoRepeat);
    void message(const QString &line);

private:
    struct Library;
    void open(); // on m_opener's thread

    std::unique_ptr<Library> m_cec;
    std::thread m_opener;
    std::atomic<bool> m_ending{false};
};

} // namespace qvpvr
