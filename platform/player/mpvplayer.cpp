// The player over libmpv. mpv runs its own threads; its events and picture updates reach the
// window's thread through queued calls, so every Player operation and signal stays on that thread.
#include "mpvplayer.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace qvpvr {

namespace {

// The picture: mpv draws each frame into an image (its software renderer, which needs neither
// OpenGL nor a native window), and the widget paints the image. The drawing runs on a thread of its
// own that does nothing else: while mpv sets up a file's picture it waits for that thread, and
// the window's thread, which asks mpv for positions and states, would otherwise keep it waiting
// until mpv's own time-out (some 200 ms on every play).
class MpvVideo : public QWidget
{
public:
    MpvVideo(mpv_handle *mpv, QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&m_render, mpv, params) < 0) {
            m_render = nullptr;
            qWarning("mpv: no picture output, videos play without pictures");
            return;
        }
        m_drawer = new QObject;
        m_drawer->moveToThread(&m_thread);
        // Gone with its thread, and with it the drawing it was still asked for.
        connect(&m_thread, &QThread::finished, m_drawer, &QObject::deleteLater);
        m_thread.setObjectName(QStringLiteral("mpv picture"));
        m_thread.start();
        mpv_render_context_set_update_callback(
            m_render, [](void *self) { static_cast<MpvVideo *>(self)->askToDraw(false); }, this);
    }
    ~MpvVideo() override
    {
        if (!m_render)
            return;
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        m_thread.quit();
        m_thread.wait();
        mpv_render_context_free(m_render);
    }

    std::function<void()> onFrameShown; // a new picture of the open file was drawn
    // A file is being opened: the picture goes black, and pictures drawn before are not its own.
    void clear()
    {
        ++m_generation;
        m_open = false;
        m_frame = QImage();
        update();
    }
    // The file is open: new pictures from now on are its own.
    void opened() { m_open = true; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_frame.isNull() || m_frame.size() != size() * devicePixelRatioF())
            painter.fillRect(rect(), Qt::black);
        if (!m_frame.isNull())
            painter.drawImage(QRect(QPoint(0, 0), m_frame.deviceIndependentSize().toSize()), m_frame);
        if (m_newFrame) {
            m_newFrame = false;
            if (onFrameShown)
                onFrameShown();
        }
    }
    void resizeEvent(QResizeEvent *) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_sizeLock);
            m_ratio = devicePixelRatioF();
            m_pixels = (QSizeF(size()) * m_ratio).toSize();
        }
        if (!m_frame.isNull())
            askToDraw(true); // the last picture again, at the new size
    }

private:
    // From any thread: the drawing thread draws when mpv has a new picture (or again, when asked).
    // Requests that pile up while it draws become one.
    void askToDraw(bool again)
    {
        if (again)
            m_again = true;
        if (m_asked.exchange(true))
            return;
        QMetaObject::invokeMethod(m_drawer, [this] { draw(); }, Qt::QueuedConnection);
    }

    // On the drawing thread.
    void draw()
    {
        m_asked = false;
        const bool again = m_again.exchange(false);
        const int generation = m_generation;
        const bool open = m_open;
        if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) && !again)
            return;
        // A frame of the video, not a redraw of the last one or black while mpv sets up.
        mpv_render_frame_info info{};
        mpv_render_param infoParam{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
        const bool newPicture = mpv_render_context_get_info(m_render, infoParam) >= 0
                                && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT)
                                && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
        QSize pixels;
        qreal ratio = 1;
        {
            const std::lock_guard<std::mutex> lock(m_sizeLock);
            pixels = m_pixels;
            ratio = m_ratio;
        }
        if (pixels.isEmpty())
            return;
        QImage frame(pixels, QImage::Format_RGBX8888);
        frame.setDevicePixelRatio(ratio);
        int surface[2] = {pixels.width(), pixels.height()};
        char format[] = "rgb0"; // the byte order of Format_RGBX8888
        size_t stride = size_t(frame.bytesPerLine());
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, surface},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(m_render, params) < 0)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, frame, counts = newPicture && open && !again, generation] {
                if (generation != m_generation)
                    return; // a picture of the file before
                m_frame = frame;
                if (counts)
                    m_newFrame = true;
                update();
            },
            Qt::QueuedConnection);
    }

    mpv_render_context *m_render = nullptr;
    QThread m_thread;
    QObject *m_drawer = nullptr; // lives on m_thread
    std::atomic<bool> m_asked{false};
    std::atomic<bool> m_again{false};
    std::atomic<int> m_generation{0}; // changed on the window's thread, for each file opened
    std::atomic<bool> m_open{false};
    std::mutex m_sizeLock;
    QSize m_pixels; // the widget's size in device pixels, for the drawing thread
    qreal m_ratio = 1;
    QImage m_frame; // the picture last drawn, on the window's thread
    bool m_newFrame = false;
};

QString clockText(double seconds)
{
    const int s = std::max(0, int(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Why a file cannot be played, in the words of a message to the user.
QString reasonOf(int mpvError)
{
    switch (mpvError) {
    case MPV_ERROR_UNKNOWN_FORMAT: return QStringLiteral("it is not a video");
    case MPV_ERROR_LOADING_FAILED: return QStringLiteral("it cannot be read as a video");
    case MPV_ERROR_NOTHING_TO_PLAY: return QStringLiteral("it holds no picture or sound to play");
    default: return QString::fromUtf8(mpv_error_string(mpvError));
    }
}

class MpvPlayer : public Player
{
public:
    MpvPlayer(PlayerRole role, QWidget *parent, const MpvSettings &settings)
    {
        // libmpv reads numbers with the C library's locale and refuses to start under another.
        std::setlocale(LC_NUMERIC, "C");
        m_mpv = mpv_create();
        if (!m_mpv)
            qFatal("mpv: cannot create a player");
        const auto option = [this](const char *name, const QString &value) {
            mpv_set_option_string(m_mpv, name, value.toUtf8().constData());
        };
        option("vo", settings.showVideo ? QStringLiteral("libmpv") : QStringLiteral("null"));
        if (!settings.audioOutput.isEmpty())
            option("ao", settings.audioOutput);
        // A PC without a sound card or sound server still shows the picture: without an audio
        // output the file plays silently instead of ending with "audio output initialization failed".
        if (mpv_set_option_string(m_mpv, "audio-fallback-to-null", "yes") < 0)
            qWarning("mpv: this libmpv cannot play without a sound device");
        option("idle", QStringLiteral("yes"));
        option("volume", QStringLiteral("50"));
        option("volume-max", QStringLiteral("100"));
        // Exact seeks on MPEG program streams: a 30-second skip lands on the second.
        option("hr-seek", QStringLiteral("yes"));
        option("hr-seek-demuxer-offset", QStringLiteral("1"));
        // A player for local recordings: no configuration, scripts, network look-ups or keys of mpv's own.
        option("config", QStringLiteral("no"));
        option("load-scripts", QStringLiteral("no"));
        option("ytdl", QStringLiteral("no"));
        option("input-default-bindings", QStringLiteral("no"));
        option("input-vo-keyboard", QStringLiteral("no"));
        option("osd-level", QStringLiteral("0"));
        option("terminal", QStringLiteral("no"));
        option("hwdec", QStringLiteral("no"));
        // A file decides nothing but its own pictures: mpv's playlist, EDL and cue readers would
        // follow the names and addresses written in a file that only looks like a recording, so
        // every file goes to libavformat, which may open further local files only.
        option("demuxer", QStringLiteral("lavf"));
        option("demuxer-lavf-o", QStringLiteral("protocol_whitelist=file"));
        if (mpv_initialize(m_mpv) < 0)
            qFatal("mpv: cannot start a player");
        // Whether the file got anywhere: one that ends at its start holds nothing to watch.
        mpv_observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
        // The audio output in use: "null" where none could be opened.
        m_silentByChoice = settings.audioOutput == QLatin1String("null");
        mpv_observe_property(m_mpv, 0, "current-ao", MPV_FORMAT_STRING);
        mpv_set_wakeup_callback(
            m_mpv,
            [](void *self) {
                QMetaObject::invokeMethod(static_cast<MpvPlayer *>(self), &MpvPlayer::drainEvents,
                                          Qt::QueuedConnection);
            },
            this);

        m_box = new QWidget(parent);
        m_box->setObjectName(role == PlayerRole::Full ? QStringLiteral("WindowsMediaPlayer1")
                                                      : QStringLiteral("WindowsMediaPlayer2"));
        m_box->setAccessibleName(role == PlayerRole::Full ? QStringLiteral("Video player")
                                                          : QStringLiteral("Video preview"));
        QPalette black = m_box->palette();
        black.setColor(QPalette::Window, Qt::black);
        m_box->setPalette(black);
        m_box->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (settings.showVideo) {
            auto *video = new MpvVideo(m_mpv, m_box);
            video->onFrameShown = [this] {
                // A picture of the file before, drawn late, is not this file's first.
                if (!m_frameShown && m_loaded) {
                    m_frameShown = true;
                    Q_EMIT FirstFrame();
                }
            };
            m_video = video;
            m_rendered = video;
        } else {
            m_video = new QWidget(m_box);
        }
        m_video->setObjectName(QStringLiteral("picture"));
        m_video->setMouseTracking(false);
        m_video->installEventFilter(this);
        layout->addWidget(m_video, 1);
        if (role == PlayerRole::Full)
            layout->addWidget(makeControls());
        else
            m_box->setFocusPolicy(Qt::NoFocus); // the preview's own controls are off

        m_box->installEventFilter(this); // Escape while full screen
    }

    ~MpvPlayer() override
    {
        // The picture holds mpv's render context: it goes first.
        delete m_box.data();
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }

    QWidget *widget() override { return m_box; }

    void setUrl(const QString &path) override
    {
        if (path.isEmpty()) {
            close();
            return;
        }
        m_url = path;
        m_state = PlayState::Transitioning;
        m_stopped = false;
        m_ended = false;
        m_loaded = false;
        m_restarted = false;
        m_pendingSeek.reset();
        m_seeking = false;
        m_frameShown = false;
        if (m_rendered)
            m_rendered->clear();
        load();
    }

    QString url() const override { return m_url; }

    void close() override
    {
        m_url.clear();
        m_loaded = false;
        m_stopped = false;
        m_ended = false;
        m_pendingSeek.reset();
        m_seeking = false;
        m_state = PlayState::Undefined;
        command({"stop"});
        updateControls();
    }

    void play() override
    {
        if (m_ended) {
            reopen(); // played to its end: from the start again
            return;
        }
        if (!m_loaded)
            return;
        if (m_stopped)
            seekNow(0);
        m_stopped = false;
        setFlag("pause", false);
        updateControls();
    }

    void pause() override
    {
        if (!m_loaded || m_stopped)
            return;
        setFlag("pause", true);
        updateControls();
    }

    void stop() override
    {
        if (!m_loaded)
            return;
        setFlag("pause", true);
        seekNow(0);
        m_stopped = true;
        updateControls();
    }

    double currentPosition() const override
    {
        if (m_pendingSeek)
            return *m_pendingSeek;
        if (m_seeking)
            return m_seekTarget;
        if (!m_loaded)
            return 0;
        return number("time-pos");
    }

    void setCurrentPosition(double seconds) override
    {
        if (!std::isfinite(seconds))
            return;
        seconds = std::max(0.0, seconds);
        const double length = duration();
        if (length > 0)
            seconds = std::min(seconds, length);
        if (m_ended)
            reopen();
        if (!m_restarted) {
            m_pendingSeek = seconds; // taken once the file plays
            return;
        }
        seekNow(seconds);
        m_stopped = false;
    }

    double duration() const override { return m_loaded ? number("duration") : m_ended ? m_length : 0; }

    PlayState playState() const override
    {
        if (m_state != PlayState::Playing)
            return m_state;
        if (m_stopped)
            return PlayState::Stopped;
        return flag("pause") ? PlayState::Paused : PlayState::Playing;
    }

    int volume() const override { return int(std::lround(number("volume"))); }
    void setVolume(int volume) override
    {
        double value = std::clamp(volume, 0, 100);
        mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value);
        updateControls();
    }
    bool mute() const override { return flag("mute"); }
    void setMute(bool mute) override
    {
        setFlag("mute", mute);
        updateControls();
    }

    bool fullScreen() const override { return m_fullScreen; }
    void setFullScreen(bool on) override
    {
        if (on == m_fullScreen || !m_box)
            return;
        m_fullScreen = on;
        if (on) {
            m_placed = m_box->geometry();
            m_placedMinimum = m_box->minimumSize();
            m_box->setWindowFlag(Qt::Window, true);
            m_box->showFullScreen();
            m_box->activateWindow();
            m_box->setFocus();
        } else {
            m_box->setWindowFlag(Qt::Window, false);
            // As a window the layout gave the box the controls' minimum size;
            // back in its slot it takes the slot's size again.
            m_box->setMinimumSize(m_placedMinimum);
            m_box->setGeometry(m_placed);
            m_box->show();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && event->type() == QEvent::KeyPress && m_fullScreen
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            setFullScreen(false);
            return true;
        }
        if (watched != m_video)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            Q_EMIT MouseDown(mouse->button(), mouse->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease:
            // The release that ends a double-click is no click of its own.
            if (m_afterDoubleClick)
                m_afterDoubleClick = false;
            else if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                Q_EMIT Click();
            break;
        case QEvent::MouseButtonDblClick:
            m_afterDoubleClick = true;
            Q_EMIT DoubleClick();
            break;
        default: break;
        }
        return false;
    }

private:
    void reopen()
    {
        m_ended = false;
        m_state = PlayState::Transitioning;
        m_restarted = false;
        m_stopped = false;
        load();
    }

    void load()
    {
        m_progressed = false;
        const QString path = QFileInfo(m_url).absoluteFilePath();
        // A recording still being written grows while it plays; mpv otherwise stops at the size
        // it saw when the file opened.
        const QString address = fileBeingWritten(path) ? QStringLiteral("appending://") + path : path;
        const QByteArray bytes = address.toUtf8();
        command({"loadfile", bytes.constData(), "replace"});
        setFlag("pause", false);
    }

    void drainEvents()
    {
        while (m_mpv) {
            mpv_event *event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            switch (event->event_id) {
            case MPV_EVENT_FILE_LOADED:
                m_loaded = true;
                m_ended = false;
                m_length = number("duration");
                m_restarted = false;
                m_state = PlayState::Playing;
                if (m_rendered)
                    m_rendered->opened();
                Q_EMIT MediaChange();
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                if (!m_loaded)
                    break;
                if (!m_restarted) {
                    m_restarted = true;
                    if (m_pendingSeek) {
                        const double target = *m_pendingSeek;
                        m_pendingSeek.reset();
                        seekNow(target);
                    }
                    if (!m_rendered && !m_frameShown) {
                        m_frameShown = true;
                        Q_EMIT FirstFrame();
                    }
                } else {
                    m_seeking = false;
                }
                break;
            case MPV_EVENT_END_FILE: {
                const auto *end = static_cast<mpv_event_end_file *>(event->data);
                if (end->reason == MPV_END_FILE_REASON_EOF && m_loaded && (!m_restarted || !m_progressed)) {
                    // Opened, then over at its start: cut short before anything to watch.
                    m_loaded = false;
                    m_state = PlayState::Undefined;
                    Q_EMIT MediaError(reasonOf(MPV_ERROR_NOTHING_TO_PLAY));
                } else if (end->reason == MPV_END_FILE_REASON_EOF && m_loaded) {
                    // At its end the file counts as open and stopped at the start.
                    m_loaded = false;
                    m_ended = true;
                    m_state = PlayState::Stopped;
                } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    m_loaded = false;
                    m_state = PlayState::Undefined;
                    Q_EMIT MediaError(reasonOf(end->error));
                }
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto *change = static_cast<mpv_event_property *>(event->data);
                if (change->format == MPV_FORMAT_DOUBLE && *static_cast<double *>(change->data) > 0)
                    m_progressed = true;
                if (change->format == MPV_FORMAT_STRING && qstrcmp(change->name, "current-ao") == 0
                    && qstrcmp(*static_cast<char **>(change->data), "null") == 0 && !m_silentByChoice
                    && !m_toldSilent) {
                    m_toldSilent = true;
                    qWarning("mpv: no sound device could be opened; the video plays without sound");
                }
                break;
            }
            case MPV_EVENT_SHUTDOWN: return;
            default: break;
            }
        }
        updateControls();
    }

    void seekNow(double seconds)
    {
        const QByteArray target = QByteArray::number(seconds, 'f', 3);
        command({"seek", target.constData(), "absolute+exact"});
        m_seeking = true;
        m_seekTarget = seconds;
    }

    void command(std::initializer_list<const char *> words)
    {
        std::vector<const char *> args(words);
        args.push_back(nullptr);
        mpv_command(m_mpv, args.data());
    }

    double number(const char *name) const
    {
        double value = 0;
        if (mpv_get_property(m_mpv, name, MPV_FORMAT_DOUBLE, &value) < 0 || !std::isfinite(value))
            return 0;
        return value;
    }
    bool flag(const char *name) const
    {
        int value = 0;
        return mpv_get_property(m_mpv, name, MPV_FORMAT_FLAG, &value) >= 0 && value;
    }
    void setFlag(const char *name, bool on)
    {
        int value = on ? 1 : 0;
        mpv_set_property(m_mpv, name, MPV_FORMAT_FLAG, &value);
    }

    // The transport controls of the full player: play or pause, stop, position, mute and volume,
    // full screen.
    QWidget *makeControls()
    {
        auto *bar = new QWidget(m_box);
        bar->setObjectName(QStringLiteral("controls"));
        QPalette p = bar->palette();
        // Light, so that the style's transport icons (dark glyphs) stand out.
        p.setColor(QPalette::Window, QColor(0xd8, 0xde, 0xe9));
        p.setColor(QPalette::WindowText, Qt::black);
        bar->setPalette(p);
        bar->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        const auto button = [bar, row](QStyle::StandardPixmap icon, const QString &name) {
            auto *b = new QToolButton(bar);
            b->setIcon(bar->style()->standardIcon(icon));
            b->setAccessibleName(name);
            b->setToolTip(name);
            b->setAutoRaise(true);
            row->addWidget(b);
            return b;
        };
        m_playButton = button(QStyle::SP_MediaPlay, QStringLiteral("Play"));
        connect(m_playButton, &QToolButton::clicked, this, [this] {
            if (playState() == PlayState::Playing)
                pause();
            else
                play();
        });
        connect(button(QStyle::SP_MediaStop, QStringLiteral("Stop")), &QToolButton::clicked, this, [this] { stop(); });
        m_seekBar = new QSlider(Qt::Horizontal, bar);
        m_seekBar->setAccessibleName(QStringLiteral("Position"));
        connect(m_seekBar, &QSlider::sliderReleased, this, [this] { setCurrentPosition(m_seekBar->value()); });
        row->addWidget(m_seekBar, 1);
        m_time = new QLabel(bar);
        m_time->setText(clockText(0) + QStringLiteral(" / ") + clockText(0));
        row->addWidget(m_time);
        m_muteButton = button(QStyle::SP_MediaVolume, QStringLiteral("Mute"));
        connect(m_muteButton, &QToolButton::clicked, this, [this] { setMute(!mute()); });
        m_volumeBar = new QSlider(Qt::Horizontal, bar);
        m_volumeBar->setAccessibleName(QStringLiteral("Volume"));
        m_volumeBar->setRange(0, 100);
        m_volumeBar->setFixedWidth(70);
        connect(m_volumeBar, &QSlider::valueChanged, this, [this](int value) {
            if (!m_updating)
                setVolume(value);
        });
        row->addWidget(m_volumeBar);
        connect(button(QStyle::SP_TitleBarMaxButton, QStringLiteral("Full screen")), &QToolButton::clicked, this,
                [this] { setFullScreen(!fullScreen()); });
        for (QWidget *control : bar->findChildren<QWidget *>())
            control->setFocusPolicy(Qt::NoFocus); // the media menu keeps the remote's focus

        auto *tick = new QTimer(bar);
        tick->setInterval(500);
        connect(tick, &QTimer::timeout, this, [this] { updateControls(); });
        tick->start();
        return bar;
    }

    void updateControls()
    {
        if (!m_seekBar || !m_box || !m_box->isVisible())
            return;
        m_updating = true;
        const PlayState state = playState();
        m_playButton->setIcon(
            m_box->style()->standardIcon(state == PlayState::Playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
        m_playButton->setAccessibleName(state == PlayState::Playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        const double length = duration();
        m_seekBar->setRange(0, int(length));
        if (!m_seekBar->isSliderDown())
            m_seekBar->setValue(int(currentPosition()));
        m_time->setText(clockText(currentPosition()) + QStringLiteral(" / ") + clockText(length));
        const bool muted = mute();
        m_muteButton->setIcon(
            m_box->style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
        m_volumeBar->setValue(volume());
        m_updating = false;
    }

    mpv_handle *m_mpv = nullptr;
    QPointer<QWidget> m_box;
    QWidget *m_video = nullptr;
    MpvVideo *m_rendered = nullptr; // the picture when mpv draws into it
    QString m_url;
    PlayState m_state = PlayState::Undefined; // Playing stands for "a file is open"; see playState()
    bool m_loaded = false;                    // FILE_LOADED seen for the current file
    bool m_restarted = false;                 // its first PLAYBACK_RESTART seen: seeks take from now on
    bool m_progressed = false;                // its position has passed the start
    bool m_stopped = false;
    bool m_ended = false; // played to its end; mpv has let it go, the player keeps it
    double m_length = 0;  // seconds, the duration of the file last opened
    bool m_seeking = false;
    double m_seekTarget = 0; // seconds
    std::optional<double> m_pendingSeek;
    bool m_frameShown = false;
    bool m_fullScreen = false;
    bool m_silentByChoice = false; // the settings asked for no sound
    bool m_toldSilent = false;     // the log has said that no sound device could be opened
    bool m_afterDoubleClick = false;
    QRect m_placed; // where the picture was before full screen
    QSize m_placedMinimum;

    QToolButton *m_playButton = nullptr;
    QToolButton *m_muteButton = nullptr;
    QSlider *m_seekBar = nullptr;
    QSlider *m_volumeBar = nullptr;
    QLabel *m_time = nullptr;
    bool m_updating = false;
};

} // namespace

std::unique_ptr<Player> makeMpvPlayer(PlayerRole role, QWidget *parent, const MpvSettings &settings)
{
    return std::make_unique<MpvPlayer>(role, parent, settings);
}

} // namespace qvpvr
