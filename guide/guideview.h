#pragma once
// "Program guide": the guide's channels down and three hours across, driven by the remote. Left
// and Right move by programme (paging the time at the edges), Up/Down and ":"/";" by channel,
// Enter opens the schedule creator filled with the programme; a search by title through the
// on-screen keyboard, and "Record every showing" for a programme that comes back.
#include "guidestore.h"
#include "services.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QTreeWidget;
class xpButton;

namespace qvpvr {

class GuideGrid;

// What the viewer chose to record, as the schedule creator is filled with it.
struct GuideChoice
{
    QString title;
    QString channel;  // the channel the creator writes
    QDateTime start;  // local time
    int minutes = 0;
    int period = 0;   // 0 once, 1 daily, 2 weekly
    int weekDays = 0; // weekly: Sunday 1 .. Saturday 64
};

// A run of a scheduled recording, for the mark on the programmes it records.
struct GuideMark
{
    QString channel; // as the recording's task names it
    QDateTime start;
    QDateTime end;
};

// Whether a recording's run records the programme: the same channel, and the run covers most of it.
bool records(const GuideMark &mark, const guide::Channel &channel, const guide::Programme &programme);

class ProgrammeGuide : public QDialog
{
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    // Opens the schedule creator with the choice; returns when it has closed.
    using Schedule = std::function<void(const GuideChoice &)>;
    // The runs of the scheduled recordings between two times.
    using Marks = std::function<QList<GuideMark>(const QDateTime &from, const QDateTime &to)>;

    static constexpr int PageHours = 3;

    ProgrammeGuide(guide::GuideStore &store, const LocalServices &services, Now now, Schedule schedule, Marks marks,
                   QWidget *parent = nullptr);

    GuideGrid *grid() const { return m_grid; }
    QTreeWidget *results() const { return m_results; }
    // The text above the grid: the page's times, or why the guide cannot be shown.
    QString stateText() const;

    // The commands of the buttons, for the remote and the tests.
    void search(const QString &text);
    void recordEveryShowing();

public Q_SLOTS:
    void reject() override;

private:
    // The programme's channel when the program records it; otherwise the viewer is told why, and null.
    const guide::Channel *recordedChannelOf(const guide::Programme &programme) const;
    void choose(const guide::Programme &programme);
    void describeFocused();
    void refreshMarks();
    void showResults(bool shown);
    void searchClicked();

    guide::GuideStore &m_store;
    LocalServices m_services;
    Now m_now;
    Schedule m_schedule;
    Marks m_marks;
    std::vector<guide::Channel> m_channels;
    std::optional<QDateTime> m_lastStop; // the guide's end: it does not change while the view is open
    GuideGrid *m_grid;
    QLabel *m_state;   // the page's times, or that the guide has run out
    QLabel *m_details; // the focused programme
    QTreeWidget *m_results;
    std::vector<guide::Programme> m_found;
    xpButton *m_searchButton;
    xpButton *m_everyButton;
    xpButton *m_backButton;
    QTimer *m_clock;
};

// The grid itself; it keeps the four arrows, ":" and ";" and Enter for the guide.
class GuideGrid : public QWidget
{
    Q_OBJECT
public:
    GuideGrid(guide::GuideStore &store, const std::vector<guide::Channel> &channels, QWidget *parent = nullptr);

    // The page from start (rounded down to the half hour), keeping the focused channel.
    void showPage(const QDateTime &start);
    void setNow(const QDateTime &now);
    void setMarks(QList<GuideMark> marks);
    // Focuses the programme, paging to it and scrolling its channel into sight.
    void focusProgramme(const guide::Programme &programme);

    QDateTime pageStart() const { return m_from; } // UTC
    QDateTime pageEnd() const { return m_from.addSecs(ProgrammeGuide::PageHours * 3600); }
    int focusedChannel() const { return m_channel; } // index into the channels; -1 without channels
    std::optional<guide::Programme> focused() const { return m_focused; }
    bool isMarked(const guide::Programme &programme) const;
    int firstShownChannel() const { return m_top; }
    int shownChannels() const;

    // Reads the page's programmes of the channels in sight and paints the grid into a picture the
    // size of the widget: what a paint costs, for the benchmark.
    void paintPage(QPaintDevice &device);

    static const QColor ProgrammeColor;
    static const QColor MarkedColor;
    static const QColor UnmappedColor;

Q_SIGNALS:
    void focusChanged();
    void chosen(const guide::Programme &programme);
    void leftDown(); // Down past the last channel: on to the buttons

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QSize sizeHint() const override;

private:
    void load(); // the page's programmes of the channels in sight
    void paintGrid(QPainter &painter, const QRect &area);
    int rowHeight() const;
    int nameWidth() const;
    QRectF boxOf(const guide::Programme &programme, int row) const;
    void moveChannel(int step);
    void moveProgramme(int step);
    void focusAt(int channel, const QDateTime &at);
    void scrollToFocus();
    std::optional<guide::Programme> programmeAt(int channel, const QDateTime &at) const;
    std::optional<std::pair<int, guide::Programme>> hit(const QPoint &point) const;

    guide::GuideStore &m_store;
    const std::vector<guide::Channel> &m_channels;
    QDateTime m_from; // UTC, on a half hour
    QDateTime m_now;
    int m_top = 0;     // the first channel in sight
    int m_channel = 0; // the focused channel
    std::optional<guide::Programme> m_focused;
    std::vector<guide::Programme> m_page; // the page's programmes of the channels in sight
    QList<GuideMark> m_marks;
};

} // namespace qvpvr
