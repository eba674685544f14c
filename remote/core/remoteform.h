#pragma once
// The rules of the remote scheduler that need no window: the PC names of a listing, the PC box's
// two leading backslashes, the remembered settings as the boxes show them, and the password that
// earlier versions kept scrambled in the settings file.
#include <QString>
#include <QStringList>

namespace qvpvr::remote {

// The keys of section "Options" the dialog remembers its boxes under.
inline const QString DomainKey = QStringLiteral("rdomain");
inline const QString PcNameKey = QStringLiteral("rpcname");
inline const QString UserKey = QStringLiteral("ruser");
// The scrambled password of earlier versions; now only read once, to move it to the keyring.
inline const QString LegacyPasswordKey = QStringLiteral("rpass");
// Where the password is kept in the keyring.
inline const QString PasswordSecret = QStringLiteral("rpass");

// The names of "PC1,PC2,": each name runs up to the next comma; the walk stops at an empty name
// or at the end of the text, so "" gives none and a name without its comma is still taken.
QStringList serverNames(const QString &enumeration);

// The PC box as stored and shown: two backslashes in front unless the text starts with them
// (an empty box becomes just the two backslashes).
QString withPcPrefix(const QString &text);

// What a box shows for a remembered setting: nothing for "no data" (never written) and for
// "Error" (a value written empty reads back so).
QString shownSetting(const QString &stored);

// The password of an earlier version's "rpass": the characters at positions 3, 7, 11, ...
// (1-based). "no data" and "Error" hold none.
QString unscramblePassword(const QString &stored);

} // namespace qvpvr::remote
