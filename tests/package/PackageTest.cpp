// The real program started as a user starts it, driven by the scripted
// user of tests/driver (a Qt plugin the unmodified program loads):
// - InstalledProgramTest: the package's contents in a read-only root,
//   started through /usr/bin/orvanel by a user who cannot write there. Its
//   log and its Config/ go to that user's $XDG_CONFIG_HOME/orvanel/.
// - NoBusDaemonTest: the program on an X display without a session bus
//   leaves no bus daemon behind (run in a PID namespace of its own).
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

// Runs a helper program to its end; its standard output, or a failure.
bool Run(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) return false;
    if (output) *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The driver plugin where the program's user can read it.
bool PlaceDriver(const QString& pluginRoot) {
    const QString folder = pluginRoot + "/generic";
    return QDir().mkpath(folder) &&
           QFile::copy(ORV_DRIVER, folder + "/" + QFileInfo(ORV_DRIVER).fileName());
}

// A clean environment for the program: no session bus, offscreen unless a
// display is given, messages on standard output, the driver with its steps.
QProcessEnvironment ProgramEnvironment(const QString& home, const QString& plugins,
                                       const QString& steps) {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("LANG", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVANEL_MESSAGES", "stdout");
    env.insert("QT_PLUGIN_PATH", plugins);
    env.insert("QT_QPA_GENERIC_PLUGINS", "orvdriver");
    env.insert("ORV_DRIVE", steps);
    return env;
}

// Starts the program and waits for its end; its standard output.
QString RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   int* exitCode) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForStarted(10000)) return "not started: " + process.errorString();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void dataGoesToTheUsersFolder() {
        QDir debs(ORV_DEB_DIR, "orvanel_*.deb");
        QCOMPARE(debs.count(), 1u);
        const QString deb = debs.absoluteFilePath(debs[0]);

        QTemporaryDir base(QDir::tempPath() + "/orv-installed-XXXXXX");
        QVERIFY(base.isValid());
        QVERIFY(QFile::setPermissions(
            base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                             QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString root = base.path() + "/root";
        const QString home = base.path() + "/home";
        const QString plugins = base.path() + "/plugins";
        QVERIFY(Run("dpkg-deb", {"-x", deb, root}));
        QVERIFY(PlaceDriver(plugins));
        QVERIFY(QDir().mkpath(home + "/run"));
        QVERIFY(QFile::setPermissions(home + "/run",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The package's contents as installed: nobody may write there.
        QVERIFY(Run("chmod", {"-R", "a-w", root}));
        struct TWritableAgain {
            QString Root;
            ~TWritableAgain() { Run("chmod", {"-R", "u+w", Root}); }
        } writableAgain{root};

        const QString clip = home + "/clip.mp4";
        QVERIFY(Run("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                               "testsrc=size=160x120:rate=25:duration=2", clip}));

        // As root the program runs as "nobody", who owns only the home.
        QString program = root + "/usr/bin/orvanel";
        QStringList args;
        if (::geteuid() == 0) {
            QVERIFY(Run("chown", {"-R", "65534:65534", home}));
            args = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program};
            program = "setpriv";
        }

        const QString steps =
            "main; click btnOptions; shown frmOption; type cbbCustomProfile Packaged;"
            "click btnSave; click btnApply; hidden frmOption; items cbbProfile;"
            "click btnOpenFile; dialog; choose " +
            clip +
            "; rows 1;"
            // The file vanishes before it is previewed: the preview logs it.
            "remove " +
            clip + "; play 0; file " + home +
            "/.config/orvanel/log.txt;"
            "click btnWindowClose";
        int exitCode = -1;
        const QString output =
            RunProgram(program, args, ProgramEnvironment(home, plugins, steps), &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(output));
        QVERIFY2(!output.contains("not found"), qPrintable(output));
        QVERIFY2(output.contains("driver: items cbbProfile: Low Quality|Acceptable Quality|"
                                 "Normal Quality|Excellent Quality|Superb Quality|Packaged\n"),
                 qPrintable(output));
        QVERIFY2(output.contains("driver: dialog caption: Orvanel\n"), qPrintable(output));

        const QString data = home + "/.config/orvanel";
        QCOMPARE(ModeOf(data), mode_t(0700));
        QVERIFY(ReadAll(data + "/log.txt").endsWith("|Playing Video error.\r\n"));
        QVERIFY(ReadAll(data + "/Config/UserProfileInfo.ini").contains("\r\n[Packaged]\r\n"));
        QCOMPARE(ReadAll(data + "/Config/UserSettings.ini"),
                 QByteArray("\r\n[USRInfo]\r\nInitDir=" + QFile::encodeName(home) + "/\r\n"));
        // The manual's pictures came with it.
        const QString folder = root + "/usr/lib/orvanel/";
        const QString manual = QString::fromUtf8(ReadAll(folder + "Manual.html"));
        QRegularExpression picture("<img src=\"([^\"]+)\"");
        int pictures = 0;
        for (auto match = picture.globalMatch(manual); match.hasNext(); ++pictures) {
            const QString name = match.next().captured(1);
            QVERIFY2(QFileInfo(folder + name).isFile(), qPrintable(name));
        }
        QVERIFY(pictures >= 3);
        // Nothing was written beside the program.
        QDirIterator entries(root + "/usr/lib/orvanel", QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList names;
        while (entries.hasNext()) names << QFileInfo(entries.next()).fileName();
        names.sort();
        QCOMPARE(names, QStringList({"Manual", "Manual.html", "kodra", "libAssets.so",
                                     "libPanes.so", "orvanel"}));
    }
};

class NoBusDaemonTest : public QObject {
    Q_OBJECT
  private slots:
    void leavesNoBusDaemon() {
        QTemporaryDir base(QDir::tempPath() + "/orv-nobus-XXXXXX");
        QVERIFY(base.isValid());
        const QString home = base.path();
        const QString plugins = base.path() + "/plugins";
        QVERIFY(PlaceDriver(plugins));
        QVERIFY(QDir().mkpath(home + "/run"));
        QVERIFY(QFile::setPermissions(home + "/run",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // An X display of its own: libdbus starts a bus only where one is.
        QProcess display;
        display.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        display.start("Xvfb",
                      {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QVERIFY(display.waitForStarted(10000));
        QByteArray number;
        while (!number.contains('\n') && display.waitForReadyRead(20000))
            number += display.readAllStandardOutput();
        QVERIFY2(number.trimmed().toInt() > 0 || number.trimmed() == "0", number.constData());

        QProcessEnvironment env = ProgramEnvironment(
            home, plugins, "main; click btnOptions; shown frmOption; click btnWindowClose");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
        int exitCode = -1;
        const QString output = RunProgram(
            QString::fromLocal8Bit(qgetenv("ORV_APP_DIR")) + "orvanel", {}, env, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(output));

        // Whatever the program started and left: a daemon outlives it, and
        // it keeps its parent's display open, so look before closing it.
        QStringList left;
        QDirIterator processes("/proc", {"[0-9]*"}, QDir::Dirs);
        while (processes.hasNext()) {
            const QString name = ReadAll(processes.next() + "/comm").trimmed();
            if (name.startsWith("dbus")) left << name;
        }
        display.terminate();
        display.waitForFinished(10000);
        QCOMPARE(left, QStringList());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "InstalledProgramTest") == 0) {
        InstalledProgramTest test;
        return QTest::qExec(&test, 1, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "NoBusDaemonTest") == 0) {
        NoBusDaemonTest test;
        return QTest::qExec(&test, 1, argv);
    }
    std::cerr << "usage: " << argv[0] << " InstalledProgramTest|NoBusDaemonTest\n";
    return 2;
}

#include "PackageTest.moc"
