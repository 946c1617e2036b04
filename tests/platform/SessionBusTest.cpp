// The session bus address the program runs with: a bus that exists is used,
// and an address that would start one never remains.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SessionBus.h"

namespace {

TEST(SessionBusAddress, UsesARunningBusAndNeverLeavesOneToBeStarted) {
    const std::optional<std::string> keep;
    const struct {
        const char* address;
        std::string userBus;
        std::optional<std::string> result;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", "", keep},
        {"unix:path=/tmp/a;tcp:host=localhost,port=1", "/run/user/1000/bus", keep},
        // No address: the user's bus where it runs, otherwise none at all.
        {nullptr, "/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {"", "/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {nullptr, "", kNoSessionBus},
        {"", "", kNoSessionBus},
        // An address that asks libdbus to start a bus.
        {"autolaunch:", "", kNoSessionBus},
        {"autolaunch:scope=x", "/run/user/7/bus", "unix:path=/run/user/7/bus"},
        {"unix:path=/tmp/a;autolaunch:", "", "unix:path=/tmp/a"},
        {"autolaunch:;unix:abstract=/tmp/b;", "", "unix:abstract=/tmp/b"},
        // A socket path is escaped as bus addresses want it.
        {nullptr, "/run/my user/b;us=1", "unix:path=/run/my%20user/b%3bus%3d1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " / " + c.userBus);
        EXPECT_EQ(SafeSessionBusAddress(c.address, c.userBus), c.result);
    }
}

}  // namespace
