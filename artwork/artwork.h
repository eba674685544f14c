#pragma once
// The main window's pictures: side-menu tiles in both styles, the media menu, list and sort icons,
// the window chrome and the list background. They are SVG files compiled in under :/artwork,
// written by artwork/make_artwork.py; every accessor returns an icon that scales to any size.
#include <QIcon>
#include <QPixmap>
#include <QStringList>

namespace qvpvr::artwork {

enum class Mode { Scheduler, Library };

// The pieces of the borderless window's frame. Logo and TitleBand are the title's drag handles.
enum class Chrome { Close, Minimize, Options, Logo, TitleBand };

// The design's numbers of the list icons.
inline constexpr int OwnRecordingIcon = 62;
inline constexpr int OtherRecordingIcon = 64;
inline constexpr int ReminderIcon = 3;
inline constexpr int VideoFileIcon = 60;
inline constexpr int FileIcon = 65; // any file, in the folder manager's list

// Side-menu tile. altMenu is the AltMenu setting: 1 is the charcoal and amber style, any other
// value the blue one. entry is 1-based, top to bottom: 1..8 in Scheduler mode (the seventh is the
// programme guide, the eighth the week picture), 1..6 in Library mode; highlighted marks the selected entry.
QIcon menuIcon(Mode mode, int altMenu, int entry, bool highlighted);
// The player's menu, entry 1..6: play, pause or resume, stop, mute, full screen, back to the library.
QIcon mediaIcon(int entry, bool highlighted);
// designIndex is one of the numbers above; any other number is a programming error.
QIcon listIcon(int designIndex);
QIcon sortIcon(bool descending);
QIcon chromeIcon(Chrome which);
// 64 x 64 pixels, very light, tiles under the list's rows.
QPixmap listBackground();

// Every picture the accessors use, as resource paths.
QStringList allResourcePaths();

} // namespace qvpvr::artwork
