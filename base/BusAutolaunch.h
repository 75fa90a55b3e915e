#pragma once

#include <QString>

// With no session bus set, the system's D-Bus library starts one of its own through
// dbus-launch (on X11) for the first part that asks for it (the tray, the notices, the
// accessibility bridge, the browser), and that bus and the services it starts (the
// accessibility bus among them) outlive the program. The program uses the bus the session
// gives it, or none: the tray and the notices fall back as they do without one.

// The session bus address to use when the environment gives `address` as
// DBUS_SESSION_BUS_ADDRESS and the user's runtime folder is `runtimeFolder`: empty when the
// library finds a running bus by itself (the address is set, or the runtime folder holds the
// bus's socket), else an address that no library connects to and none starts a bus for.
QString AddressInsteadOfAutolaunch(const QString& address, const QString& runtimeFolder);

// Applies the above to this process's environment (and so to the processes it starts).
void PreventBusAutolaunch();
