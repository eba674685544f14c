#pragma once
// "Record every showing": whether a programme's showings repeat at one local time on one channel,
// so that one daily or weekly recording covers them, or are best recorded one by one.
#include "programme.h"

#include <QDate>
#include <QTime>
#include <vector>

namespace qvpvr::guide {

struct Repeat
{
    enum Kind { Once, Daily, Weekly } kind = Once;
    QTime start;     // local time of day
    int minutes = 0; // the longest showing
    QDate firstDate; // local date of the first showing
    QDate lastDate;  // local date of the last showing in the guide
    int weekDays = 0; // Weekly: Sunday 1 .. Saturday 64
};

// Daily when there are at least three showings, all at one local time, one every day from the
// first to the last; Weekly when they are at one local time on the same week days every week, at
// least two of them; otherwise Once (record the showings one by one).
Repeat repeatOf(const std::vector<Programme> &showings);

} // namespace qvpvr::guide
