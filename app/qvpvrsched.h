#pragma once
// The main window: owns the diagnostic log, the clock tick, the option slots and the path fields,
// and runs the start-up stages in their fixed order when it loads.
#include "diagnosticlog.h"
#include "guard.h"
#include "options.h"
#include "paths.h"
#include "services.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class qvpvrsched : public QWidget
{
    Q_OBJECT
public:
    explicit qvpvrsched(const qvpvr::Services &services, QWidget *parent = nullptr);

    // The load sequence. Returns false when the log cannot be created.
    bool load();

    // Public operations other windows call.
    void GetOptions();
    void GetPaths();
    void ListRefresh();
    QString IniRW(const QString &verb, const QString &section, const QString &key, const QString &value) const;
    QString AppPath() const;
    void writeLog(const QString &line);

    const qvpvr::Options &options() const { return m_options; }
    const qvpvr::PathFields &paths() const { return m_paths; }
    int AltMenu() const { return m_options.AltMenu; }

    // Set by every paint of the main window; the tray menu waits for it.
    static bool FormPainted;

Q_SIGNALS:
    void firstPainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Timer1_Timer();
    void Command1_Click();
    void InitTimeZone();
    void TrayIcon();
    void FreeDiskSpace();
    void InitListViewMenus();
    void StartTaskService();
    qvpvr::SettingsReader settingsReader() const;

    const qvpvr::Services m_services; // a copy: the bundle is shared pointers
    qvpvr::DiagnosticLog m_log;
    qvpvr::Guard m_guard; // the edge of every click handler
    qvpvr::Options m_options;
    qvpvr::PathFields m_paths;
    bool m_painted = false;

    QTimer *Timer1;
    QLabel *lblTime;
    QWidget *PictureMedia;
    QPushButton *Command1;
    QLineEdit *Text1;
};
