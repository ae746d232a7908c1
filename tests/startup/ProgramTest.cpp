// The program users run, as a process: it reaches its first screen without the SIP stack's
// libraries, and its SIP module finds everything it uses of the app in the program (a symbol the
// program does not export would only show when a user first places a call).
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include "client/Linphone/CallEngine.h"

namespace {

QString besideTests(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
};

// Launches the program until its first screen has painted, with these extra variables.
ProgramRun runToFirstScreen(const QStringList& extra) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PELLION_HOME"), home.path());
    env.insert(QStringLiteral("PELLION_QUIT_AFTER_FIRST_SCREEN"), QStringLiteral("1"));
    for (const QString& kv : extra) env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(besideTests(QStringLiteral("pellion")), {});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// The paths of the libraries in this ldd listing that refuse to load after any other library:
// the address checker's shared runtime (a program built with the sanitizers links it).
QStringList runtimesThatMustComeFirst(const QByteArray& lddListing) {
    QStringList paths;
    for (const QByteArray& line : lddListing.split('\n')) {
        // "\tlibasan.so.8 => /usr/lib/x86_64-linux-gnu/libasan.so.8 (0x...)"
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 3 && words[0].startsWith("libasan.so") && words[1] == "=>")
            paths << QString::fromLocal8Bit(words[2]);
    }
    return paths;
}

}  // namespace

TEST(Program, StartsWithoutTheSipStackAndItsModuleResolvesInIt) {
    const QString program = besideTests(QStringLiteral("pellion"));
    const QString module = besideTests(QStringLiteral("libpellion_sip.so"));
    ASSERT_TRUE(QFileInfo::exists(program));
    ASSERT_TRUE(QFileInfo::exists(module));

    // Nothing of the SIP stack, nor FFmpeg, the voice codec and Qt Multimedia (the media
    // library's), nor the code library (the code reader's), nor the keyring's client, is among
    // the libraries the program loads at start.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    for (const char* sip : {"liblinphone", "libmediastreamer", "libortp", "libbctoolbox", "libbelle-sip",
                            "libavformat", "libavcodec", "libswscale", "libswresample", "libavutil",
                            "libopencore-amrnb", "libQt6Multimedia", "libpulse", "libZXing",
                            "libqt6keychain"})
        EXPECT_FALSE(libraries.contains(sip)) << sip;

    const ProgramRun plain = runToFirstScreen({});
    EXPECT_EQ(plain.exitCode, 0) << plain.output.constData();

    // The module put in at start with every symbol bound at once: one the program lacks ends the
    // launch with the loader's error instead of a first screen. A program built with the address
    // checker's shared runtime needs that runtime ahead of every other library, so it goes in
    // before the module.
    QStringList preload = runtimesThatMustComeFirst(libraries);
    preload << module;
    const ProgramRun withModule =
        runToFirstScreen({QStringLiteral("LD_PRELOAD=") + preload.join(QLatin1Char(' ')), QStringLiteral("LD_BIND_NOW=1")});
    EXPECT_EQ(withModule.exitCode, 0) << withModule.output.constData();
    EXPECT_FALSE(withModule.output.contains("symbol lookup error")) << withModule.output.constData();
}

// Plugins the first screen does not use are not loaded before it has painted: the network-status
// backends (and the GLib and system-bus libraries they bring), the image-format readers a field's
// clear button or a missing picture file would probe, the icon engines, the code reader.
TEST(Program, FirstScreenPaintsBeforeThePluginsItDoesNotUse) {
    const ProgramRun run = runToFirstScreen({QStringLiteral("LD_DEBUG=files")});
    ASSERT_EQ(run.exitCode, 0) << run.output.constData();
    const qsizetype shown = run.output.indexOf("first screen shown");
    ASSERT_GE(shown, 0) << run.output.constData();
    QList<QByteArray> loaded;
    for (const QByteArray& line : run.output.left(shown).split('\n'))
        if (line.contains("file=") && line.contains("dynamically loaded")) loaded << line.trimmed();
    EXPECT_FALSE(loaded.isEmpty());  // the platform plugin at least: the trace works
    for (const QByteArray& line : loaded)
        for (const char* unused : {"/networkinformation/", "/imageformats/", "/iconengines/", "libgio-2.0", "libpellion_barcode"})
            EXPECT_FALSE(line.contains(unused)) << line.constData();
}

// A module that cannot serve the program (this test program exports nothing of the app for it)
// or is not there leaves calls unavailable: no engine, the reason logged, no crash.
TEST(Program, SipModuleThatCannotLoadLeavesCallsUnavailable) {
    EXPECT_EQ(CallEngine::loadModule(besideTests(QStringLiteral("no_such_module"))), nullptr);
    EXPECT_EQ(CallEngine::loadModule(besideTests(QStringLiteral("pellion_sip"))), nullptr);
}
