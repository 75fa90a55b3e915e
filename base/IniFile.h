#pragma once

#include <QString>

// Reads one value from an INI file with the rules of the classic profile-string reader:
// section and key names match without regard to case, blanks around the value and one pair of
// enclosing quotes (single or double) are dropped, the value is cut to 2047 characters, and a
// missing file, section or key gives the default. The file is read anew on every call.
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue);

// The same rules applied to text already in memory (UTF-8; CR LF or LF line ends).
QString IniStringFromText(const QByteArray& text, const QString& section, const QString& key,
                          const QString& defaultValue);
