#pragma once
// The rules of the schedule dialogs that need no window: the title filter, the duration box's
// bounds and its scroll bar's step, the station selector's wrap and the duration that a chosen
// end time gives.
#include "schedulechecks.h"

#include <QString>
#include <QTime>
#include <optional>

namespace qvpvr::recording {

inline constexpr int MaxDurationMinutes = 1459;

// What the classic IsNumeric() accepts: a number, with blanks around it.
bool isNumeric(const QString &text);

// "&" becomes "and"; digits and the letters A to Z and a to z stay; a blank or "_" becomes "_";
// every other character goes.
QString FilterTitle(const QString &title);

// The duration box when it is left: text that reads as 0 becomes "1"; 1460 minutes or more, or
// less than 1, is refused and the box keeps the focus.
struct DurationEntry
{
    QString text;    // what the box shows afterwards
    int minutes = 0; // valid when there is no refusal
    std::optional<Refusal> refusal;
};
DurationEntry checkDuration(const QString &text);

// The duration scroll bar's step after it took this value: 29 from 1, so that stepping goes
// 1, 30, 60 ...; 30 otherwise.
int durationStep(int minutes);

// The station selector runs 1 to 3 and wraps: 4 is 1 again and 0 is 3.
int wrapStation(int value);

// Minutes from the start time of day to the end time of day, 1 to 1440: an end at or before the
// start is on the next day. Dates play no part, so a recurring schedule whose end date lies weeks
// ahead gets the length of one recording.
int durationFromEnd(QTime start, QTime end);

} // namespace qvpvr::recording
