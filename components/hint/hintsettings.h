#pragma once

#include <QString>

// The hints the user has declined: Options/Hint.INI beside the executable, one section
// per host window's name, one key per hint, 0 meaning "do not show again".
namespace hint {

// The executable's folder with its trailing separator, then "Options" and a separator.
QString OptionsFolder();

// True when a directory entry of exactly this path exists, whatever its kind.
bool PathExists(const QString &path);

// OptionsFolder() followed by "Hint.INI".
QString hintSettingsPath();

// True when the settings file holds 0 under the section and key (letter case aside).
// A missing folder, file, section or key, or a value that is not an integer, reads as
// "show".
bool hintDeclined(const QString &section, const QString &key);

// Writes 0 under the section and key, keeping the rest of the file. Creates the file but
// not its folder. Throws toolkit::Failure ("Unable to write to <path>") when the file
// cannot be written; it is then left as it was.
void declineHint(const QString &section, const QString &key);

} // namespace hint
