#pragma once
// The parameter line read back by the program that records it: the word in front ("off" or
// "-remind"), the channel, the recording file name and its length in seconds. It takes the
// switches the schedule creator writes with, so a line reads back as it was composed, whatever
// the title holds.
#include "recordingtask.h"

#include <QString>
#include <QStringList>

namespace qvpvr::recording {

struct LauncherLine
{
    enum class Head { None, Off, Remind };
    Head head = Head::None; // None: the TV application's form, which starts with a blank
    QString channel;        // the text after the channel switch; empty when the switch is missing
    QString fileName;       // from the file switch to the last "QV.mpg", "###" kept
    int limit = 0;          // seconds
    bool mute = false;
    QStringList switches;   // the recorder's known switches found before the file switch
    QStringList unknown;    // every other word of the line, in order
    QString error;          // why the line cannot be read; the fields above are then not set

    bool ok() const { return error.isEmpty(); }
};

// slots are the schedule creator's option slots (GetOptions with OptionsOf::ScheduleCreator):
// slot 5 is the channel switch, 6 the file switch, 7 the length switch. An empty slot is a switch
// switched off, written as nothing.
LauncherLine parseLauncherLine(const QString &line, const OptionSlots &slots);

// The title of a recording file name: without ".mpg", the recurring mark and the name suffix.
QString titleOfFileName(const QString &fileName);

} // namespace qvpvr::recording
