#pragma once
// "Week at a glance": the runs of the scheduled recordings over seven days by 24 hours, each a bar
// with its title, the clashes in a warning colour and the time now as a line. Read from across
// the room with a remote: Left/Right change the week, Up/Down the recording, Enter shows that
// recording in the list, Escape goes back.
#include "clashes.h"

#include <QDialog>
#include <QTimeZone>
#include <functional>

class QLabel;
class QTimer;

namespace qvpvr {

class WeekPicture;

class WeekAtAGlance : public QDialog
{
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;

    // recordings: those the overlap checks count. The picture opens on the seven days from today.
    WeekAtAGlance(QList<recording::ClashRecording> recordings, Now now, const QTimeZone &zone,
                  QWidget *parent = nullptr);

    // The task of the recording chosen with Enter or a double click; empty when none was.
    QString chosenTask() const { return m_chosen; }
    // The run selected now; nothing in a week without runs.
    std::optional<recording::WeekRun> selectedRun() const;

private:
    void showWeek(QDate firstDay);
    void describeSelected();
    void choose();

    QList<recording::ClashRecording> m_recordings;
    Now m_now;
    QTimeZone m_zone;
    QDate m_firstDay;
    QString m_chosen;
    WeekPicture *m_picture;
    QLabel *m_week;  // the seven days shown
    QLabel *m_run;   // the selected run, and what it clashes with
    QTimer *m_clock; // moves the line of the time now
};

// The picture itself; it keeps the four arrows and Enter for the week.
class WeekPicture : public QWidget
{
    Q_OBJECT
public:
    explicit WeekPicture(QWidget *parent = nullptr);

    void setWeek(const QList<recording::ClashRecording> *recordings, QList<recording::WeekRun> runs, QDate firstDay,
                 const QTimeZone &zone, int selected);
    void setNow(const QDateTime &now);
    const QList<recording::WeekRun> &runs() const { return m_runs; }
    int selected() const { return m_selected; }
    void select(int run);

    // The colours a viewer tells apart: a run, a run that clashes, the time now.
    static const QColor RunColor;
    static const QColor ClashColor;
    static const QColor NowColor;

Q_SIGNALS:
    void selectedChanged();
    void weekAsked(int step); // -1 the week before, +1 the week after
    void chosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;

private:
    struct Piece
    {
        int run = 0;
        int day = 0;
        qreal top = 0;    // minutes from the day's midnight
        qreal bottom = 0; // drawn to at least one line of text below top
        int lane = 0;
        int lanes = 1;
    };
    QList<Piece> layOut(qreal lineMinutes) const; // lineMinutes: the least height of a bar
    int runAt(const QPoint &point) const;

    const QList<recording::ClashRecording> *m_recordings = nullptr;
    QList<recording::WeekRun> m_runs;
    QDate m_firstDay;
    QTimeZone m_zone;
    QDateTime m_now;
    int m_selected = -1;
    QList<QPair<QRectF, int>> m_hits; // the bars as last painted, for the mouse
};

} // namespace qvpvr
