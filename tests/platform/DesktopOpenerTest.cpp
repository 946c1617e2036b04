#include <gtest/gtest.h>
#include <stdlib.h>

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <string>

#include "DesktopOpener.h"
#include "SessionBus.h"

namespace {

// Characters that mean something in an address are parts of a file name,
// and a name that is not valid UTF-8 keeps its bytes.
TEST(DesktopOpenerUrl, LocalPathKeepsEveryByte) {
    const struct {
        std::string path;
        const char* encoded;
    } cases[] = {
        {"/home/u/orvanel/", "file:///home/u/orvanel/"},
        {"/home/u/my videos/#1 ?x=%41/", "file:///home/u/my%20videos/%231%20%3Fx=%2541/"},
        {"/m\xc3\xa9"
         "dia/",
         "file:///m%C3%A9dia/"},
        {"/bad\xff\xfe name/", "file:///bad%FF%FE%20name/"},
    };
    for (const auto& c : cases) {
        const QUrl url = LocalFileUrl(c.path);
        EXPECT_TRUE(url.isLocalFile()) << c.path;
        EXPECT_EQ(url.toEncoded().toStdString(), c.encoded) << c.path;
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        EXPECT_EQ(path.toStdString(), c.path);
    }
}

// Stands for the default program: records what it was asked to open.
class TOpened : public QObject {
    Q_OBJECT
  public slots:
    void Open(const QUrl& url) { Urls.push_back(url); }

  public:
    std::vector<QUrl> Urls;
};

// Without a session bus the folder still opens, with the default program.
TEST(DesktopOpener, WithoutASessionBusAFolderOpensWithTheDefaultProgram) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
    ASSERT_FALSE(SessionBusExists());
    TOpened opened;
    QDesktopServices::setUrlHandler("file", &opened, "Open");
    TDesktopOpener().OpenFolder("/home/u/my videos/");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opened.Urls.size(), 1u);
    EXPECT_EQ(opened.Urls[0].toLocalFile().toStdString(), "/home/u/my videos/");
}

}  // namespace

#include "DesktopOpenerTest.moc"
