#pragma once
// The schedule editor "Schedule Program Editor": the schedule dialog loaded with a stored recording
// by its opener, saving the changes into that same task. It keeps the task's name, so the lists go
// on showing the title the recording was created with.
#include "qvschednew.h"

class qvschededit : public qvschednew
{
    Q_OBJECT
public:
    explicit qvschededit(const qvpvr::Services &services, QWidget *parent = nullptr, qvpvr::LogWriter log = {});

    // Fills the fields with the recording found at taskIndex (the opener's 1-based list position)
    // under taskName. The dialog saves into that task, found again by its name should the store
    // have changed in between.
    void load(const qvpvr::recording::EditedRecording &recording, int taskIndex, const QString &taskName);
    int taskIndex() const { return m_taskIndex; }

    // Saves into the edited task: no duplicate or overlap check, the name kept.
    void SchedTask(const QString &nameSuffix) override;

protected:
    void showEvent(QShowEvent *event) override;
    // Opens the remote scheduler with the recording's title, channel and times, to list and
    // delete the recordings of another PC; the program goes on when it closes.
    void xpButton3_Click() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Activate();
    qvpvr::Task editedTask();

    int m_taskIndex = 0;
    QString m_taskName;
    bool m_activated = false;
};
