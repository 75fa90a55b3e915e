#pragma once

#include "run/CollectRun.h"

#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <optional>

// The way a second start reaches the window that holds a working folder: a local socket named
// after the folder, in a folder only its user can make names in (PrivateSocketFolder). The
// window also names its socket in the folder's lock, where a start whose variables place the
// socket elsewhere (a timer's) finds it; the name is taken only from a lock of this user's and
// only in a private folder of this user's. Both
// ends check that the other runs as the same user before they trust a word, and each side
// bounds what it takes from the other. A request is one line of JSON ({"request": "activate"} or
// {"request": "collect", "from": ..., "to": ..., "repair": ...}, later {"request":
// "interrupt"}); the window answers with lines {"out": text}, {"err": text} and last
// {"status": n}.

// The socket's full path for `folder` (its canonical path) and the current user; empty when
// there is no safe place for it (`problem` then says why).
QString InstanceServerName(const QString& folder, QString* problem = nullptr);

// The longest line either end takes from the other; a longer one ends the connection.
inline constexpr qint64 MaxChannelLineBytes = 64 * 1024;

// One line of the exchange.
QByteArray ChannelLine(const QJsonObject& message);

// The request of an unattended run, and back.
QJsonObject CollectRequest(const CollectOptions& options);
CollectOptions CollectOptionsFromRequest(const QJsonObject& request);

// Asks the window that holds `folder` to come to the front; true when one answered.
bool ActivateRunningWindow(const QString& folder);

// Hands an unattended run to the window that holds `folder` and copies the window's report to
// `out` and `err` as it comes, each line without control characters. The run's exit status, or
// nothing when no window holds the folder. SIGINT or SIGTERM (see
// CollectRun::CatchTerminationSignalsEarly) interrupt the window's run.
std::optional<int> RelayCollectToWindow(const QString& folder, const CollectOptions& options,
                                        FILE* out = stdout, FILE* err = stderr);
