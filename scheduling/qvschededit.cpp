#include "qvschededit.h"

#include "recordinglist.h"
#include "taskscheduler.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace qvpvr;

qvschededit::qvschededit(const Services &services, QWidget *parent, LogWriter log)
    : qvschednew(services,
                 Kind{QStringLiteral("qvschededit"), QStringLiteral("Schedule Program Editor"),
                      QStringLiteral("&Save Changes"), OptionsOf::ScheduleEditor, false},
                 parent, std::move(log))
{
    titlename->installEventFilter(this); // titlename_GotFocus
}

void qvschededit::load(const recording::EditedRecording &r, int taskIndex, const QString &taskName)
{
    m_taskIndex = taskIndex;
    m_taskName = taskName;
    fill(r);
}

void qvschededit::showEvent(QShowEvent *event)
{
    qvschednew::showEvent(event);
    // Once: a later activation (back from the keyboard) must not tick again a day the user cleared.
    if (!m_activated) {
        m_activated = true;
        m_guard.run([this] { Form_Activate(); });
    }
}

void qvschededit::Form_Activate()
{
    if (OptPeriod[TriggerType::Weekly]->isChecked()) {
        const int mask = weekDays();
        for (int day = 6; day >= 0; --day) {
            if (mask & (1 << day)) {
                ChkWeekDay[day]->setChecked(true);
                ChkWeekDay[day]->setEnabled(true);
            }
        }
    }
    // The period already follows the option the opener selected.
    if (period() != TriggerType::Once && ChkEndDate->isChecked())
        ChkEndDate->setEnabled(true);
    DTPicker2->setEnabled(ChkEndDate->isChecked());
}

bool qvschededit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == titlename && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, titlename, &QLineEdit::selectAll); // after the click that gave the focus
    return qvschednew::eventFilter(watched, event);
}

Task qvschededit::editedTask()
{
    if (auto task = recording::taskOfRow(scheduler(), m_taskIndex, m_taskName))
        return *task;
    // The store changed since the opener's list was read: the task keeps its name, not its place.
    scheduler().refresh();
    for (int i = 1; i <= scheduler().count(); ++i) {
        if (scheduler().nameAt(i) == m_taskName) {
            m_taskIndex = i;
            return scheduler().item(i);
        }
    }
    throw PlatformError(QStringLiteral("The recording %1 is no longer scheduled.").arg(m_taskName));
}

void qvschededit::SchedTask(const QString &)
{
    // The editor has no overlap check of its own; the clash check asks about its runs all the same.
    if (!clashesAccepted(m_taskName))
        return;
    reportScheduled(writeTask([this] { return editedTask(); }), false);
}

void qvschededit::xpButton3_Click()
{
    // Every PC here is of the NT family: the Windows 9x refusal never applies.
    if (!confirmBoxes() || !checkRemoteChannel())
        return;
    // Only what the remote scheduler shows: it lists and deletes, nothing is created from here.
    openRemote({carriers(), std::nullopt});
}
