#pragma once
// The user's options from the section "Options" of qvsched.ini, as each window loads them.
// One loader serves the main window, the schedule creator and the schedule editor; each window
// says which options it reads.
#include <QString>
#include <array>
#include <functional>

namespace qvpvr {

// Which options a window reads beyond the launcher switches.
struct OptionsRequest
{
    // Read "cmdwintv"; keep the switches of slots 5 to 7 only when it is 1 (the schedule dialogs).
    bool cmdWinTV = false;
    bool altMenu = false;        // "altmenu"
    bool wintvOff = false;       // "wintvoff"
    bool wintvMute = false;      // "wintvmute"
    bool conflictBypass = false; // "conflictbypass"
    bool pickers = false;        // "24hrpickers"
    bool clashWeeks = false;     // "clashweeks"
};

struct Options
{
    // Launcher switches, slots 0..8 (slot 8 is never loaded).
    std::array<QString, 9> slots;
    int AltMenu = 0;                  // main window
    int CmdWinTV = 0;                 // creator, editor
    int wintvoff = 0;                 // creator: starting state of chkwintvoff
    int wintvmute = 0;                // creator, editor: starting state of chkmute
    qint32 ConflictBypass = 0;        // creator
    qint32 TwentyFourHourPickers = 0; // creator, editor
    int ClashWeeks = 8;               // creator, editor: the weeks the clash check looks ahead
    // Display format of the start and end time pickers (creator, editor).
    QString pickerFormat() const;
};

// What each window reads.
namespace OptionsOf {
inline constexpr OptionsRequest MainWindow{.altMenu = true, .clashWeeks = true};
inline constexpr OptionsRequest ScheduleCreator{.cmdWinTV = true,
                                                .wintvOff = true,
                                                .wintvMute = true,
                                                .conflictBypass = true,
                                                .pickers = true,
                                                .clashWeeks = true};
// The editor reads "conflictbypass" for its clash notice only: it has no overlap check of its own.
inline constexpr OptionsRequest ScheduleEditor{
    .cmdWinTV = true, .wintvMute = true, .conflictBypass = true, .pickers = true, .clashWeeks = true};
} // namespace OptionsOf

// The default switch of each slot.
const std::array<QString, 9> &defaultSlots();

// The value's leading decimal number, as the classic Val() reads it; 0 when there is none.
double leadingNumber(const QString &text);

// A settings read: (section, key) -> value, with "no data" for what is missing.
using SettingsReader = std::function<QString(const QString &section, const QString &key)>;

Options GetOptions(const OptionsRequest &request, const SettingsReader &read);

// The weeks of the clash check from the text of "clashweeks": a whole number from 1 to 520, else 8.
int clashWeeksOf(const QString &setting);

} // namespace qvpvr
