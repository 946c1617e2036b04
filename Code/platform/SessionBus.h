// The session bus is used only where one runs, and nothing in this process
// ever starts one. Without a bus address, libdbus (asked by Qt's
// accessibility bridge, the sound server's client and others) runs
// dbus-launch when an X display is set, and the dbus-daemon it starts stays
// after the program has ended.
#pragma once

#include <optional>
#include <string>

// A bus address that can never be reached: it names a path below a file.
inline constexpr const char* kNoSessionBus = "unix:path=/dev/null/no-session-bus";

// What DBUS_SESSION_BUS_ADDRESS must hold so that no bus gets started, or
// nothing when it may stay as it is. address: its value (nullptr when
// unset); userBus: the user's bus socket ($XDG_RUNTIME_DIR/bus) when one
// exists, else empty. "autolaunch:" entries are dropped; with nothing left
// the user's bus is named, or kNoSessionBus.
std::optional<std::string> SafeSessionBusAddress(const char* address, const std::string& userBus);

// Sets DBUS_SESSION_BUS_ADDRESS as SafeSessionBusAddress says. Call first in
// main, before any thread runs; programs started from here inherit it.
void KeepSessionBusFromStarting();

// Whether a session bus can be reached without starting one.
bool SessionBusExists();
