#include "showings.h"

#include <algorithm>

namespace qvpvr::guide {

namespace {

int weekDayBit(QDate date)
{
    return 1 << (date.dayOfWeek() % 7); // Qt counts Monday 1 .. Sunday 7
}

} // namespace

Repeat repeatOf(const std::vector<Programme> &showings)
{
    Repeat repeat;
    if (showings.empty())
        return repeat;
    std::vector<QDateTime> starts; // local
    starts.reserve(showings.size());
    for (const Programme &p : showings) {
        starts.push_back(p.start.toLocalTime());
        repeat.minutes = std::max(repeat.minutes, p.minutes());
    }
    std::sort(starts.begin(), starts.end());
    repeat.start = starts.front().time();
    repeat.firstDate = starts.front().date();
    repeat.lastDate = starts.back().date();

    const bool oneTime =
        std::all_of(starts.cbegin(), starts.cend(), [&](const QDateTime &s) { return s.time() == repeat.start; });
    if (starts.size() < 2 || !oneTime)
        return repeat;
    // At one time of day, no two showings share a date; the days they fill must be all the days
    // of their week days between the first and the last.
    int weekDays = 0;
    for (const QDateTime &s : starts)
        weekDays |= weekDayBit(s.date());
    qint64 expected = 0;
    for (QDate d = repeat.firstDate; d <= repeat.lastDate; d = d.addDays(1))
        if (weekDays & weekDayBit(d))
            ++expected;
    if (expected != qint64(starts.size()))
        return repeat;
    const qint64 days = repeat.firstDate.daysTo(repeat.lastDate);
    if (starts.size() >= 3 && days == qint64(starts.size()) - 1) {
        repeat.kind = Repeat::Daily;
    } else if (days >= 7) { // within one week any few days would pass for a weekly pattern
        repeat.kind = Repeat::Weekly;
        repeat.weekDays = weekDays;
    }
    return repeat;
}

} // namespace qvpvr::guide
