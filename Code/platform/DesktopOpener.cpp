/*
 * Opens folders, web addresses and local files on the desktop. A folder goes first to the
 * FileManager1 service on the session bus when a bus exists and the service is registered or can
 * be activated; otherwise, or when the message cannot be queued, QDesktopServices opens it. Local
 * paths become file URLs through LocalFileUrl, which keeps every byte of the path.
 */
#include "DesktopOpener.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>

#include "SessionBus.h"

namespace {

const char* const kFileManagerService = "org.freedesktop.FileManager1";

bool FileManagerAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    if (daemon->isServiceRegistered(kFileManagerService).value()) return true;
    // Usually started on demand by the bus, so not registered yet.
    return daemon->activatableServiceNames().value().contains(kFileManagerService);
}

}  // namespace

// Round-trips the bytes through the file-name codec and uses the decoded name only when they come
// back unchanged. Otherwise a byte such as 0xFF in a UTF-8 locale is written as "%FF" in the
// address, with slashes left as they are.
QUrl LocalFileUrl(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    const QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) == bytes) return QUrl::fromLocalFile(name);
    // Not valid in the file-name encoding: build the address from the bytes.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

void TDesktopOpener::OpenFolder(const std::string& folder) {
    const QUrl url = LocalFileUrl(folder);
    if (SessionBusExists()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (FileManagerAvailable(bus)) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(kFileManagerService, "/org/freedesktop/FileManager1",
                                               kFileManagerService, "ShowFolders");
            call << QStringList{QString::fromLatin1(url.toEncoded())} << QString();
            // No reply is awaited: the file manager's window is its own affair.
            if (bus.send(call)) return;
        }
    }
    QDesktopServices::openUrl(url);
}

void TDesktopOpener::OpenAddress(const std::string& address) {
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromUtf8(address)));
}

void TDesktopOpener::OpenLocalFile(const std::string& path) {
    QDesktopServices::openUrl(LocalFileUrl(path));
}
