#pragma once
// A temporary data folder with a task store, a recorder script that writes down how it was
// started, and the real qvtaskd and qvtasks programs run against it.
#include "localtaskstore.h"
#include "taskscheduler.h"
#include "testservices.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace qvpvr::test {

class ServiceFixture
{
public:
    // The service's clock starts at this local time (TZ is UTC in the tests).
    QDateTime serviceNow = QDateTime(QDate(2026, 12, 4), QTime(18, 29, 58));

    ServiceFixture();
    ~ServiceFixture();

    QString store() const { return m_home.filePath(QStringLiteral("tasks")); }
    QString home() const { return m_home.path(); }
    QString recorder() const { return m_home.filePath(QStringLiteral("rec.sh")); }
    QString marker() const { return m_home.filePath(QStringLiteral("marker.txt")); }
    QString sleeper() const { return m_home.filePath(QStringLiteral("sleeper.sh")); }

    // A task with one trigger; start is local time.
    void addTask(const QString &name, const QString &application, const QString &parameters, int type,
                 const QDateTime &start, int durationMinutes, int triggerFlags = 0, quint32 taskFlags = 0);
    std::optional<TaskState> stateOf(const QString &name) const;
    bool hasTask(const QString &name) const;
    QByteArray markerText() const;

    // Starts qvtaskd with the service clock at serviceNow and waits until it watches the store.
    bool startService();
    QProcess &service() { return m_service; }
    // What the service wrote to standard error so far.
    QByteArray serviceLog();

    // Runs qvtasks to its end; returns its exit code, with its output in *output.
    int qvtasks(const QStringList &arguments, QByteArray *output = nullptr, QByteArray *errors = nullptr) const;

    static QString binary(const char *name) { return qEnvironmentVariable("QVPVR_BIN_DIR") + u'/' + QLatin1String(name); }

private:
    void writeScript(const QString &path, const QByteArray &body) const;
    QTemporaryDir m_home;
    QProcess m_service;
    QByteArray m_log;
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>();
};

} // namespace qvpvr::test
