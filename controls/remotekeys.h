#pragma once
// The remote control's road through every window: its keys as the windows read them (Back as
// Escape, Select as Enter), a way out of every control with the arrows, Enter pressing the focused
// button or switching the focused box, and a focus mark that can be seen from across the room.
// A window joins with remotekeys::attach(); the key map is in docs/remote-keys.md.
#include <QColor>
#include <functional>

class QDialog;
class QKeyEvent;
class QWidget;

namespace qvpvr::remotekeys {

// The colour of the focus mark: a warm yellow that stands out on the dark skin and on white lists.
inline const QColor FocusColor{0xff, 0xc0, 0x20};
inline constexpr int FocusWidth = 3; // pixels of the focus mark's ring

// The remote's OK (Enter, Return, Select), Back (Escape, Back) and its two navigation characters.
bool isOk(const QKeyEvent *event);
bool isBack(const QKeyEvent *event);
bool isUpChar(const QKeyEvent *event);   // ":"
bool isDownChar(const QKeyEvent *event); // ";"

// Lets the remote drive window and everything in it. Idempotent; the application-wide parts (the
// key filter, the focus mark) are made once.
void attach(QWidget *window);

// Leaves the four arrows to control itself, where they mean something the remote needs there (the
// player's media menu: Left and Right set the volume); the control gives another way out.
void keepArrows(QWidget *control);

// The next or previous control of window's focus chain that the remote can stop on (shown,
// enabled, taking the focus by Tab), leaving out the other option buttons of from's group when
// leaveGroup is set. Null when there is none.
QWidget *neighbour(QWidget *from, bool forward, bool leaveGroup = false);

// Gives the focus back to control (raising and activating its window first, as a window manager
// may have given it to no one when a box closed); when control is gone, to fallback.
void giveFocusBack(QWidget *control, QWidget *fallback = nullptr);

// Raises and activates window, asking again while a window manager refuses, then calls then
// (when given) once it has the focus, or after patienceMs at most: a box opened while a window
// manager is still moving the focus (another program's window has just closed) may otherwise be
// left without it.
void whenActive(QWidget *window, std::function<void()> then, int patienceMs = 1000);

// Runs dialog modally, driven by the remote like every window, and gives the focus back afterwards
// to returnTo, else to the control that had it before, else to the dialog's parent. Returns what
// exec() returns.
int runModal(QDialog &dialog, QWidget *returnTo = nullptr);

} // namespace qvpvr::remotekeys
