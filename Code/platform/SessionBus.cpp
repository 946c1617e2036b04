/*
 * Keeps D-Bus from autolaunching a session bus. SafeSessionBusAddress drops autolaunch: entries
 * from the address list. When none is left, it falls back to the user's bus socket under
 * XDG_RUNTIME_DIR, or else to kNoSessionBus. KeepSessionBusFromStarting writes its answer into
 * DBUS_SESSION_BUS_ADDRESS; SessionBusExists applies the same rule without writing and tells
 * whether any bus remains.
 */
#include "SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace {

// Bytes that a bus address may hold unescaped.
bool Plain(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_' || c == '/' || c == '.' || c == '*';
}

std::string UnixAddress(const std::string& path) {
    static const char kHex[] = "0123456789abcdef";
    std::string address = "unix:path=";
    for (const char c : path) {
        if (Plain(c)) {
            address += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Every other byte becomes % and two lowercase hex digits: a blank becomes "%20".
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 15];
        }
    }
    return address;
}

std::string UserBusSocket() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return {};
    std::string path = runtime;
    if (path.back() != '/') path += '/';
    path += "bus";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    return path;
}

}  // namespace

// Gives nullopt when the address may stay as it is. For example, "autolaunch:;unix:path=/x" gives
// "unix:path=/x", "unix:path=/x" gives nullopt, and an unset or autolaunch-only address with no
// user socket gives kNoSessionBus.
std::optional<std::string> SafeSessionBusAddress(const char* address, const std::string& userBus) {
    std::string kept;
    bool dropped = false;
    std::string_view rest = address != nullptr ? address : "";
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (entry.empty()) continue;
        if (entry.substr(0, 11) == "autolaunch:") {
            dropped = true;
            continue;
        }
        if (!kept.empty()) kept += ';';
        kept += entry;
    }
    if (!kept.empty()) return dropped ? std::optional<std::string>(kept) : std::nullopt;
    if (!userBus.empty()) return UnixAddress(userBus);
    return std::string(kNoSessionBus);
}

void KeepSessionBusFromStarting() {
    const std::optional<std::string> address =
        SafeSessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), UserBusSocket());
    if (address) ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
}

bool SessionBusExists() {
    const char* current = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> address = SafeSessionBusAddress(current, UserBusSocket());
    // nullopt comes only when some entry was kept, so current is not null here.
    return (address ? *address : std::string(current)) != kNoSessionBus;
}
