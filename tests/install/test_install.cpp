// cmake --install into a temporary prefix, the installed program started from its
// launcher, and the Debian package.
#include "core/AppRemoval.h"
#include "platform/Identifiers.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsTheBundleEntryIconsAndLauncher();
    void uninstallerKnowsWhatWasInstalledBesideTheBundle();
    void bundlePropertyListComesFromTheBuild();
    void installedProgramStartsOffscreenAndQuits();
    void debianPackageDeclaresItsDependencies();

private:
    QTemporaryDir m_prefix;
    QString bundle() const { return m_prefix.filePath(QStringLiteral("lib/tarnwickpro/TarnwickPro.app")); }
};

namespace {

struct Run {
    int status = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return { -1, process.errorString() + QLatin1Char('\n') + QString::fromUtf8(process.readAll()) };
    return { process.exitCode(), QString::fromUtf8(process.readAll()) };
}

// Keys and string values of a flat property list; true and false as "true" and "false".
QMap<QString, QString> propertyList(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> values;
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QXmlStreamReader xml(&file);
    QString key;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString element = xml.name().toString();
        if (element == QStringLiteral("key"))
            key = xml.readElementText();
        else if (element == QStringLiteral("string"))
            values.insert(key, xml.readElementText());
        else if (element == QStringLiteral("true") || element == QStringLiteral("false"))
            values.insert(key, element);
    }
    if (xml.hasError())
        values.insert(QStringLiteral("<error>"), xml.errorString());
    return values;
}

} // namespace

void InstallTest::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const Run install = run(QStringLiteral(TARNWICK_CMAKE),
        { QStringLiteral("--install"), QStringLiteral(TARNWICK_BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path() });
    QVERIFY2(install.status == 0, qPrintable(install.output));
}

void InstallTest::installsTheBundleEntryIconsAndLauncher()
{
    QStringList expected = {
        QStringLiteral("bin/tarnwickpro"),
        QStringLiteral("lib/tarnwickpro/TarnwickPro.app/Contents/Frameworks/libTarnwickUpdates.so"),
        QStringLiteral("lib/tarnwickpro/TarnwickPro.app/Contents/Info.plist"),
        QStringLiteral("lib/tarnwickpro/TarnwickPro.app/Contents/MacOS/TarnwickPro"),
        QStringLiteral("lib/tarnwickpro/TarnwickPro.app/Contents/Resources/ManageService.command"),
        QStringLiteral("lib/tarnwickpro/TarnwickPro.app/Contents/Resources/TarnwickPro"),
        QStringLiteral("lib/tarnwickpro/TarnwickPro.app/Contents/Resources/TarnwickPro.icns"),
        QStringLiteral("share/applications/%1.desktop").arg(identifiers::bundleIdentifier()),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(identifiers::bundleIdentifier()),
    };
    const QList<int> sizes = { 16, 24, 32, 48, 64, 128, 256, 512 };
    for (int size : sizes)
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(identifiers::bundleIdentifier());
    expected.sort();

    QStringList installed;
    QDirIterator it(m_prefix.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << QDir(m_prefix.path()).relativeFilePath(it.next());
    installed.sort();
    QCOMPARE(installed, expected);

    // Each icon is drawn at the size its folder promises.
    for (int size : sizes) {
        QImageReader icon(m_prefix.filePath(expected.filter(QStringLiteral("/%1x%1/").arg(size)).first()));
        QCOMPARE(icon.size(), QSize(size, size));
    }

    // The launcher is a relative link to the bundle's executable, so the tree can move.
    const QFileInfo launcher(m_prefix.filePath(QStringLiteral("bin/tarnwickpro")));
    QVERIFY(launcher.isSymLink());
    QCOMPARE(
        launcher.canonicalFilePath(), QFileInfo(bundle() + QStringLiteral("/Contents/MacOS/TarnwickPro")).canonicalFilePath());
    QVERIFY(launcher.isExecutable());
    QVERIFY(QFileInfo(bundle() + QStringLiteral("/Contents/Resources/TarnwickPro")).isExecutable());
    QVERIFY(QFileInfo(bundle() + QStringLiteral("/Contents/Resources/ManageService.command")).isExecutable());
    // The installed update framework loads on its own and offers its entry point.
    QLibrary framework(bundle() + QStringLiteral("/Contents/Frameworks/libTarnwickUpdates.so"));
    QVERIFY2(framework.resolve("tarnwick_begin_update_check"), qPrintable(framework.errorString()));

    const QString entry = m_prefix.filePath(expected.filter(QStringLiteral(".desktop")).first());
    const Run validate = run(QStringLiteral(TARNWICK_DESKTOP_FILE_VALIDATE), { entry });
    QVERIFY2(validate.status == 0 && validate.output.isEmpty(), qPrintable(validate.output));
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("TarnwickPro"));
    QCOMPARE(desktop.value(QStringLiteral("Exec")).toString(), launcher.fileName());
    // Once the launcher is gone the desktop hides the entry rather than offer one that does nothing.
    QCOMPARE(desktop.value(QStringLiteral("TryExec")).toString(), launcher.fileName());
    QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), identifiers::bundleIdentifier());
    QVERIFY(!desktop.value(QStringLiteral("Comment")).toString().isEmpty());
}

// Every file the install put outside the bundle is one the uninstaller removes with it.
void InstallTest::uninstallerKnowsWhatWasInstalledBesideTheBundle()
{
    const QString bundleFolder = QStringLiteral("lib/tarnwickpro/TarnwickPro.app/");
    QStringList outside;
    QDirIterator it(m_prefix.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(m_prefix.path()).relativeFilePath(it.next());
        if (!relative.startsWith(bundleFolder))
            outside << relative;
    }
    outside.sort();

    const platform::Places places = platform::Places::forLinux(bundle(), m_prefix.path(), m_prefix.path(), 1000);
    const uninstall::InstalledAlongside installed = uninstall::installedAlongside(places, bundle());
    QStringList known;
    for (const QString &file : installed.files)
        known << QDir(m_prefix.path()).relativeFilePath(file);
    known.sort();
    QCOMPARE(known, outside);
    QCOMPARE(installed.bundleFolder, m_prefix.filePath(QStringLiteral("lib/tarnwickpro")));
}

void InstallTest::bundlePropertyListComesFromTheBuild()
{
    const QMap<QString, QString> plist = propertyList(bundle() + QStringLiteral("/Contents/Info.plist"));
    QVERIFY2(!plist.contains(QStringLiteral("<error>")), qPrintable(plist.value(QStringLiteral("<error>"))));
    QCOMPARE(plist.value(QStringLiteral("CFBundleIdentifier")), identifiers::bundleIdentifier());
    QCOMPARE(plist.value(QStringLiteral("CFBundleName")), QStringLiteral("TarnwickPro"));
    QCOMPARE(plist.value(QStringLiteral("CFBundleShortVersionString")), identifiers::version());
    QCOMPARE(plist.value(QStringLiteral("CFBundleVersion")), identifiers::version());
    QCOMPARE(plist.value(QStringLiteral("LSMinimumSystemVersion")), QStringLiteral("13.0"));
    QCOMPARE(plist.value(QStringLiteral("CFBundlePackageType")), QStringLiteral("APPL"));
    // What the property list names is what the bundle holds.
    QVERIFY(QFileInfo(bundle() + QStringLiteral("/Contents/MacOS/") + plist.value(QStringLiteral("CFBundleExecutable")))
                .isExecutable());
    QVERIFY(
        QFileInfo::exists(bundle() + QStringLiteral("/Contents/Resources/") + plist.value(QStringLiteral("CFBundleIconFile"))));
}

// A home with a configuration where earlier Linux builds kept it: the installed
// program moving it to ~/.config shows that it started; SIGTERM then has to end
// it the way Quit does, with status 0.
void InstallTest::installedProgramStartsOffscreenAndQuits()
{
    QTemporaryDir home;
    const QString old = home.filePath(QStringLiteral("Library/Application Support/TarnwickPro"));
    QVERIFY(QDir().mkpath(old));
    QFile config(old + QStringLiteral("/config.json"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(R"({"radios":[]})");
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(m_prefix.filePath(QStringLiteral("bin/tarnwickpro")), {});
    QVERIFY2(program.waitForStarted(20000), qPrintable(program.errorString()));

    const QString moved = home.filePath(QStringLiteral(".config/TarnwickPro/config.json"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(moved) || program.state() == QProcess::NotRunning, 60000);
    QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
    QVERIFY(!QFileInfo::exists(old));

    program.terminate();
    QVERIFY(program.waitForFinished(60000));
    const QByteArray output = program.readAll();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(program.exitCode() == 0, output.constData());
}

void InstallTest::debianPackageDeclaresItsDependencies()
{
    QTemporaryDir out;
    const Run pack = run(QStringLiteral(TARNWICK_CPACK),
        { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
            QStringLiteral(TARNWICK_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path() });
    QVERIFY2(pack.status == 0, qPrintable(pack.output));
    const QStringList packages = QDir(out.path()).entryList({ QStringLiteral("*.deb") }, QDir::Files);
    QCOMPARE(packages.size(), 1);
    const QString deb = out.filePath(packages.first());
    QVERIFY2(packages.first().startsWith(QStringLiteral("tarnwickpro_%1_").arg(identifiers::version())), qPrintable(deb));

    const Run info = run(QStringLiteral(TARNWICK_DPKG_DEB), { QStringLiteral("--info"), deb });
    QVERIFY2(info.status == 0, qPrintable(info.output));
    const QRegularExpression dependsLine(QStringLiteral("^ Depends: (.*)$"), QRegularExpression::MultilineOption);
    const QString depends = dependsLine.match(info.output).captured(1);
    // The network, TLS and archive libraries are the update framework's, which the program loads later.
    for (const char *package :
        { "libqt6widgets6", "libqt6network6", "libqt6core6", "libssl3", "libarchive13", "libc6", "qt6-qpa-plugins" })
        QVERIFY2(depends.contains(QString::fromLatin1(package)), qPrintable(info.output));
    QVERIFY2(info.output.contains(QStringLiteral(" Version: ") + identifiers::version()), qPrintable(info.output));

    const Run contents = run(QStringLiteral(TARNWICK_DPKG_DEB), { QStringLiteral("--contents"), deb });
    QVERIFY2(contents.status == 0, qPrintable(contents.output));
    for (const QString &path :
        { QStringLiteral("./usr/bin/tarnwickpro -> ../lib/tarnwickpro/TarnwickPro.app/Contents/MacOS/TarnwickPro"),
            QStringLiteral("./usr/lib/tarnwickpro/TarnwickPro.app/Contents/Resources/TarnwickPro"),
            QStringLiteral("./usr/lib/tarnwickpro/TarnwickPro.app/Contents/Frameworks/libTarnwickUpdates.so"),
            QStringLiteral("./usr/share/applications/%1.desktop").arg(identifiers::bundleIdentifier()) })
        QVERIFY2(contents.output.contains(path), qPrintable(contents.output));
}

QTEST_GUILESS_MAIN(InstallTest)
#include "test_install.moc"
