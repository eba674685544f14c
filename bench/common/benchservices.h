#pragma once
// The services of a window under measurement: a clock stopped at a fixed time, message boxes
// answered with their default button, and programs that are never started.
#include "clock.h"
#include "processstarter.h"
#include "prompter.h"

#include <QDateTime>

namespace qvpvr::bench {

class BenchClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 4), QTime(12, 0)); }
};

class NoPrompts : public Prompter
{
public:
    int message(const QString &, int style, const QString &) override { return defaultAnswer(style); }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

class NoStart : public ProcessStarter
{
public:
    bool startDetached(const QString &, const QStringList &, const QString &) override { return true; }
};

} // namespace qvpvr::bench
