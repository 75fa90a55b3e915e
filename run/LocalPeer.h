#pragma once

#include <QString>
#include <optional>

// What the instance channel needs to trust its local socket: a folder only this user can make
// names in, the user id of the process at the other end, and text fit for a terminal.

// The folder the program's sockets live in: $XDG_RUNTIME_DIR when it is a folder of this user's
// that nobody else may enter, else a folder of the program's own in the temporary folder, made
// with mode 0700 and checked (a real folder, not a link, owned by this user, closed to others).
// Empty when neither is safe; `problem` then says why.
QString PrivateSocketFolder(QString* problem = nullptr);
// The program's own folder for sockets in `parent` (made and checked as above); empty when it
// is not safe, `problem` then says why.
QString PrivateFolderIn(const QString& parent, QString* problem = nullptr);

// True when `path` is a folder (not a link) of this user's that nobody else may enter; nothing
// is changed.
bool IsPrivateFolder(const QString& path);

// The user id of the process at the other end of the connected local socket `descriptor`
// (SO_PEERCRED); nothing when the system cannot tell.
std::optional<uint> PeerUserId(qintptr descriptor);

// True when the other end of `descriptor` runs as this process's user.
bool PeerIsThisUser(qintptr descriptor);

// A line as it may go to a terminal: control characters (escape sequences, carriage returns,
// bells, ...) are dropped.
QString TerminalSafeLine(const QString& line);
