/*
 * Asks logind on the system bus to switch the computer off, and gives back as text why it could
 * not.
 */
#include "LogindShutdown.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusInterface>
#include <QDBusMessage>

namespace {
// Long enough for a user to answer an authorisation dialog.
constexpr int kReplyTimeoutMs = 5 * 60 * 1000;

// What a D-Bus error says, with a fallback when it says nothing.
std::string ErrorText(const QDBusError& error, const char* fallback) {
    if (!error.message().isEmpty()) return error.message().toStdString();
    if (!error.name().isEmpty()) return error.name().toStdString();
    return fallback;
}
}  // namespace

bool TLogindShutdown::PowerOff(std::string& reason) {
    const QDBusConnection bus = QDBusConnection::systemBus();
    // When the bus cannot be reached, its last error, or else a fixed text, becomes the reason.
    if (!bus.isConnected()) {
        reason = ErrorText(bus.lastError(), "the system bus cannot be reached");
        return false;
    }
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", bus);
    if (!manager.isValid()) {
        reason = ErrorText(manager.lastError(), "logind is not available");
        return false;
    }
    manager.setTimeout(kReplyTimeoutMs);
    // The true is PowerOff's interactive flag; the call waits up to five minutes for the answer.
    const QDBusMessage reply = manager.call("PowerOff", true);
    // An error reply, or no reply within the timeout, falls through to the reason.
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    reason = ErrorText(QDBusError(reply), "logind gave no answer");
    return false;
}
