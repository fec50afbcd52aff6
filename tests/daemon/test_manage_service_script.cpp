#include "FakeProgram.h"
#include "FixtureData.h"
#include "platform/Identifiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <unistd.h>

// The real service action script, run by bash in a temporary home whose name holds
// a blank, quotes and the characters launchd's and systemd's formats treat
// specially, against fake service managers that record every call.
class ManageServiceScriptTest : public QObject {
    Q_OBJECT
private slots:
    void launchdEnable();
    void launchdDisableAndRemove();
    void launchdFailure();
    void systemdEnable();
    void systemdUnitIsAcceptedBySystemd();
    void systemdDisableAndRemove();
    void systemdFailures_data();
    void systemdFailures();
    void aFailedFirstEnableLeavesNothing();
    void updateKeepsTheStateItFound_data();
    void updateKeepsTheStateItFound();
    void removeWithoutAUserManager();
    void aMissingServiceProgram();
    void anUnexpectedFailureStillSaysSo();
    void unknownWords_data();
    void unknownWords();
};

namespace {

const QString label = identifiers::serviceLabel();
const QString lower = identifiers::serviceLabelLowerCase();
const QString legacy = identifiers::legacyServiceLabel();
const QByteArray program = QByteArrayLiteral("#!/bin/sh\n# the service program, version 2\n");

struct Run {
    int status = -1;
    QString output;
};

struct Script {
    QTemporaryDir root;
    QString home;
    QString resources;
    FakeProgram uname;
    FakeProgram launchctl;
    FakeProgram systemctl;

    explicit Script(const QString &system)
        : home(root.path() + QStringLiteral("/home of Jo's \"Mac\" & <100%> $PATH"))
        , resources(root.path() + QStringLiteral("/Apps/Tarnwick Pro's.app/Contents/Resources"))
        , uname(root.path() + QStringLiteral("/bin/uname"))
        , launchctl(root.path() + QStringLiteral("/bin/launchctl"))
        , systemctl(root.path() + QStringLiteral("/bin/systemctl"))
    {
        QDir().mkpath(home);
        QDir().mkpath(resources);
        if (!QFile::copy(QStringLiteral(TARNWICK_MANAGE_SERVICE), resources + QStringLiteral("/ManageService.command")))
            qFatal("cannot copy the script");
        writeFile(resources + QStringLiteral("/TarnwickPro"), program);
        uname.respond(system + QLatin1Char('\n'));
        notLoaded();
    }

    // Nothing is loaded under any label.
    void notLoaded() const
    {
        launchctl.setBehaviour(QStringLiteral("[ \"$1\" = print ] && { echo 'Could not find service'; exit 113; }\nexit 0"));
        systemctl.setBehaviour(QStringLiteral("[ \"$2\" = is-active ] && exit 3\nexit 0"));
    }

    Run run(const QStringList &arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("PATH"), root.path() + QStringLiteral("/bin:/usr/bin:/bin"));
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(
            QStringLiteral("/bin/bash"), QStringList { resources + QStringLiteral("/ManageService.command") } + arguments);
        if (!process.waitForFinished(60000))
            qFatal("the script did not finish");
        return Run { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll()) };
    }
    Run run(const QString &action) const { return run(QStringList { action }); }

    QString inHome(const QString &relative) const { return home + QLatin1Char('/') + relative; }
    QString target(const QString &forLabel) const { return QStringLiteral("gui/%1/%2").arg(::getuid()).arg(forLabel); }
};

// The macOS folders.
QString supportFolder(const Script &script)
{
    return script.inHome(QStringLiteral("Library/Application Support/TarnwickPro"));
}
QString plist(const Script &script, const QString &forLabel)
{
    return script.inHome(QStringLiteral("Library/LaunchAgents/%1.plist").arg(forLabel));
}
// The Linux folders.
QString configFolder(const Script &script)
{
    return script.inHome(QStringLiteral(".config/TarnwickPro"));
}
QString unit(const Script &script, const QString &forLabel)
{
    return script.inHome(QStringLiteral(".config/systemd/user/%1.service").arg(forLabel));
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, "old");
}

// A property list's top-level dictionary as text: strings as they are, arrays joined by
// a line feed, true/false as words.
QMap<QString, QString> plistValues(const QByteArray &bytes)
{
    QMap<QString, QString> values;
    QXmlStreamReader xml(bytes);
    QString key;
    QStringList array;
    bool inArray = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("array")) {
            values.insert(key, array.join(QLatin1Char('\n')));
            inArray = false;
        }
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("key")) {
            key = xml.readElementText();
        } else if (name == QLatin1String("string")) {
            const QString text = xml.readElementText();
            if (inArray)
                array.append(text);
            else
                values.insert(key, text);
        } else if (name == QLatin1String("array")) {
            inArray = true;
            array.clear();
        } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
            values.insert(key, name);
        }
    }
    if (xml.hasError())
        qFatal("not a property list: %s", qPrintable(xml.errorString()));
    return values;
}

void verifyInstalledCopy(const QString &installed)
{
    QCOMPARE(readFile(installed), program);
    const auto permissions = QFile::permissions(installed);
    const auto expected = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QCOMPARE(permissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), expected);
}

} // namespace

void ManageServiceScriptTest::launchdEnable()
{
    Script script(QStringLiteral("Darwin"));
    // Left from earlier versions: a file under the lower-case label, and the legacy agent loaded.
    touch(plist(script, lower));
    touch(plist(script, legacy));
    script.launchctl.setBehaviour(
        QStringLiteral("[ \"$1\" = print ] && [ \"$2\" != %1 ] && { echo 'Could not find service'; exit 113; }\n"
                       "exit 0")
            .arg(script.target(legacy)));
    const Run run = script.run(QStringLiteral("enable"));
    QVERIFY2(run.status == 0, qPrintable(run.output));

    const QString installed = supportFolder(script) + QStringLiteral("/TarnwickPro");
    verifyInstalledCopy(installed);
    QVERIFY(!QFileInfo::exists(plist(script, lower)));
    QVERIFY(!QFileInfo::exists(plist(script, legacy)));
    const QMap<QString, QString> definition = plistValues(readFile(plist(script, label)));
    QCOMPARE(definition.value(QStringLiteral("Label")), label);
    QCOMPARE(definition.value(QStringLiteral("ProgramArguments")),
        QStringList({ installed, QStringLiteral("--config"), supportFolder(script) + QStringLiteral("/config.json") })
            .join(u'\n'));
    QCOMPARE(definition.value(QStringLiteral("RunAtLoad")), QStringLiteral("true"));
    QCOMPARE(definition.value(QStringLiteral("KeepAlive")), QStringLiteral("true"));
    QCOMPARE(definition.value(QStringLiteral("StandardErrorPath")), supportFolder(script) + QStringLiteral("/service.log"));

    const QString domain = QStringLiteral("gui/%1").arg(::getuid());
    const QList<QStringList> expected = {
        { QStringLiteral("print"), script.target(lower) },
        { QStringLiteral("print"), script.target(legacy) },
        { QStringLiteral("bootout"), script.target(legacy) },
        { QStringLiteral("enable"), script.target(label) },
        { QStringLiteral("print"), script.target(label) },
        { QStringLiteral("bootstrap"), domain, plist(script, label) },
        { QStringLiteral("kickstart"), QStringLiteral("-k"), script.target(label) },
    };
    QCOMPARE(script.launchctl.calls(), expected);
    QVERIFY(script.systemctl.calls().isEmpty());

    // Enabling again over a loaded service unloads it first, so the new definition is read.
    script.launchctl.setBehaviour(QStringLiteral("exit 0"));
    writeFile(installed, "the older program");
    QVERIFY(script.run(QStringLiteral("enable")).status == 0);
    verifyInstalledCopy(installed);
    const QList<QStringList> calls = script.launchctl.calls().mid(expected.size());
    QVERIFY(calls.contains(QStringList { QStringLiteral("bootout"), script.target(label) }));
    QVERIFY(calls.indexOf(QStringList { QStringLiteral("bootout"), script.target(label) })
        < calls.indexOf(QStringList { QStringLiteral("bootstrap"), domain, plist(script, label) }));
}

void ManageServiceScriptTest::launchdDisableAndRemove()
{
    Script script(QStringLiteral("Darwin"));
    QVERIFY(script.run(QStringLiteral("enable")).status == 0);
    touch(plist(script, legacy));
    writeFile(supportFolder(script) + QStringLiteral("/config.json"), "{}");
    const auto before = script.launchctl.calls().size();
    script.launchctl.setBehaviour(QStringLiteral("exit 0")); // loaded under every label

    QVERIFY(script.run(QStringLiteral("disable")).status == 0);
    QList<QStringList> expected = {
        { QStringLiteral("print"), script.target(label) },
        { QStringLiteral("bootout"), script.target(label) },
        { QStringLiteral("disable"), script.target(label) },
        { QStringLiteral("print"), script.target(lower) },
        { QStringLiteral("bootout"), script.target(lower) },
        { QStringLiteral("print"), script.target(legacy) },
        { QStringLiteral("bootout"), script.target(legacy) },
        { QStringLiteral("disable"), script.target(legacy) },
    };
    QCOMPARE(script.launchctl.calls().mid(before), expected);
    QVERIFY(QFileInfo::exists(plist(script, label)));
    QVERIFY(QFileInfo::exists(supportFolder(script) + QStringLiteral("/TarnwickPro")));

    const auto beforeRemove = script.launchctl.calls().size();
    QVERIFY(script.run(QStringLiteral("remove")).status == 0);
    expected = {
        { QStringLiteral("print"), script.target(label) },
        { QStringLiteral("bootout"), script.target(label) },
        { QStringLiteral("print"), script.target(lower) },
        { QStringLiteral("bootout"), script.target(lower) },
        { QStringLiteral("print"), script.target(legacy) },
        { QStringLiteral("bootout"), script.target(legacy) },
    };
    QCOMPARE(script.launchctl.calls().mid(beforeRemove), expected);
    for (const QString &each : { label, lower, legacy })
        QVERIFY(!QFileInfo::exists(plist(script, each)));
    QVERIFY(!QFileInfo::exists(supportFolder(script) + QStringLiteral("/TarnwickPro")));
    QCOMPARE(readFile(supportFolder(script) + QStringLiteral("/config.json")), QByteArray("{}"));
}

void ManageServiceScriptTest::launchdFailure()
{
    Script script(QStringLiteral("Darwin"));
    script.launchctl.setBehaviour(
        QStringLiteral("case \"$1\" in\n"
                       "  print) echo 'Could not find service'; exit 113;;\n"
                       "  kickstart) echo 'Operation not permitted while System Integrity Protection is engaged'; exit 150;;\n"
                       "esac\nexit 0"));
    const Run run = script.run(QStringLiteral("enable"));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.output,
        QStringLiteral("Could not start the background service (launchctl kickstart -k %1): "
                       "Operation not permitted while System Integrity Protection is engaged\n")
            .arg(script.target(label)));
}

void ManageServiceScriptTest::systemdEnable()
{
    Script script(QStringLiteral("Linux"));
    touch(unit(script, legacy));
    script.systemctl.setBehaviour(QStringLiteral("[ \"$2\" = is-active ] && [ \"$4\" = %1.service ] && exit 0\n"
                                                 "[ \"$2\" = is-active ] && exit 3\nexit 0")
                                      .arg(lower)); // running without a file of its own
    const Run run = script.run(QStringLiteral("enable"));
    QVERIFY2(run.status == 0, qPrintable(run.output));

    const QString installed = configFolder(script) + QStringLiteral("/TarnwickPro");
    verifyInstalledCopy(installed);
    QVERIFY(!QFileInfo::exists(unit(script, legacy)));
    // Written out by hand: quotes and backslashes escaped, % and $ doubled.
    const QString escapedHome = script.root.path() + QStringLiteral("/home of Jo's \\\"Mac\\\" & <100%%> $$PATH");
    QCOMPARE(QString::fromUtf8(readFile(unit(script, label))),
        QStringLiteral(
            "[Unit]\n"
            "Description=TarnwickPro: makes remote FlexRadios discoverable on the local network\n"
            "\n"
            "[Service]\n"
            "ExecStart=/usr/bin/env \"%1/.config/TarnwickPro/TarnwickPro\" --config \"%1/.config/TarnwickPro/config.json\"\n"
            "Restart=on-failure\n"
            "SyslogIdentifier=TarnwickPro\n"
            "\n"
            "[Install]\n"
            "WantedBy=default.target\n")
            .arg(escapedHome));

    const QString user = QStringLiteral("--user");
    const QList<QStringList> expected = {
        { user, QStringLiteral("show-environment") },
        { user, QStringLiteral("is-active"), QStringLiteral("--quiet"), lower + QStringLiteral(".service") },
        { user, QStringLiteral("stop"), lower + QStringLiteral(".service") },
        { user, QStringLiteral("disable"), QStringLiteral("--now"), legacy + QStringLiteral(".service") },
        { user, QStringLiteral("daemon-reload") },
        { user, QStringLiteral("enable"), unit(script, label) },
        { user, QStringLiteral("restart"), label + QStringLiteral(".service") },
    };
    QCOMPARE(script.systemctl.calls(), expected);
    QVERIFY(script.launchctl.calls().isEmpty());
}

void ManageServiceScriptTest::systemdUnitIsAcceptedBySystemd()
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    Script script(QStringLiteral("Linux"));
    QVERIFY(script.run(QStringLiteral("enable")).status == 0);
    QTemporaryDir runtime;
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, { QStringLiteral("verify"), QStringLiteral("--user"), unit(script, label) });
    QVERIFY(verify.waitForFinished(60000));
    const QString said = QString::fromUtf8(verify.readAll());
    QVERIFY2(verify.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.isEmpty(), qPrintable(said));
}

void ManageServiceScriptTest::systemdDisableAndRemove()
{
    Script script(QStringLiteral("Linux"));
    QVERIFY(script.run(QStringLiteral("enable")).status == 0);
    touch(unit(script, lower));
    touch(script.inHome(QStringLiteral(".config/systemd/user/default.target.wants/%1.service").arg(lower)));
    writeFile(configFolder(script) + QStringLiteral("/config.json"), "{}");
    const QString user = QStringLiteral("--user");
    auto before = script.systemctl.calls().size();

    QVERIFY(script.run(QStringLiteral("disable")).status == 0);
    QList<QStringList> expected = {
        { user, QStringLiteral("show-environment") },
        { user, QStringLiteral("disable"), QStringLiteral("--now"), label + QStringLiteral(".service") },
        { user, QStringLiteral("disable"), QStringLiteral("--now"), lower + QStringLiteral(".service") },
        { user, QStringLiteral("is-active"), QStringLiteral("--quiet"), legacy + QStringLiteral(".service") },
    };
    QCOMPARE(script.systemctl.calls().mid(before), expected);
    QVERIFY(QFileInfo::exists(unit(script, label)));
    QVERIFY(QFileInfo::exists(configFolder(script) + QStringLiteral("/TarnwickPro")));

    before = script.systemctl.calls().size();
    QVERIFY(script.run(QStringLiteral("remove")).status == 0);
    expected = {
        { user, QStringLiteral("show-environment") },
        { user, QStringLiteral("disable"), QStringLiteral("--now"), label + QStringLiteral(".service") },
        { user, QStringLiteral("disable"), QStringLiteral("--now"), lower + QStringLiteral(".service") },
        { user, QStringLiteral("is-active"), QStringLiteral("--quiet"), legacy + QStringLiteral(".service") },
        { user, QStringLiteral("daemon-reload") },
    };
    QCOMPARE(script.systemctl.calls().mid(before), expected);
    for (const QString &each : { label, lower, legacy })
        QVERIFY(!QFileInfo::exists(unit(script, each)));
    QVERIFY(!QFileInfo::exists(script.inHome(QStringLiteral(".config/systemd/user/default.target.wants/%1.service").arg(lower))));
    QVERIFY(!QFileInfo::exists(configFolder(script) + QStringLiteral("/TarnwickPro")));
    QCOMPARE(readFile(configFolder(script) + QStringLiteral("/config.json")), QByteArray("{}"));
}

void ManageServiceScriptTest::systemdFailures_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("installed"); // whether the program was copied before the failure

    QTest::newRow("no user manager")
        << QStringLiteral("enable") << QStringLiteral("echo 'Failed to connect to bus: No medium found'; exit 1")
        << QStringLiteral(
               "Could not reach the systemd user manager (systemctl --user): Failed to connect to bus: No medium found. "
               "The service runs under it: log in to a desktop session (or enable lingering with "
               "\"loginctl enable-linger\") and try again.\n")
        << false;
    QTest::newRow("the service does not start")
        << QStringLiteral("enable")
        << QStringLiteral(
               "[ \"$2\" = is-active ] && exit 3\n[ \"$2\" = restart ] && { echo 'Job for x.service failed.'; exit 1; }\nexit 0")
        << QStringLiteral(
               "Could not start the background service (systemctl --user restart %1.service): Job for x.service failed.\n")
               .arg(label)
        << false; // taken back: see aFailedFirstEnableLeavesNothing
    QTest::newRow("disable without a user manager")
        << QStringLiteral("disable") << QStringLiteral("exit 1")
        << QStringLiteral("Could not reach the systemd user manager (systemctl --user): no output. "
                          "The service runs under it: log in to a desktop session (or enable lingering with "
                          "\"loginctl enable-linger\") and try again.\n")
        << false;
}

void ManageServiceScriptTest::systemdFailures()
{
    QFETCH(QString, action);
    QFETCH(QString, behaviour);
    QFETCH(QString, output);
    QFETCH(bool, installed);
    Script script(QStringLiteral("Linux"));
    script.systemctl.setBehaviour(behaviour);
    const Run run = script.run(action);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.output, output);
    QCOMPARE(QFileInfo::exists(configFolder(script) + QStringLiteral("/TarnwickPro")), installed);
}

void ManageServiceScriptTest::aFailedFirstEnableLeavesNothing()
{
    Script script(QStringLiteral("Linux"));
    script.systemctl.setBehaviour(QStringLiteral("[ \"$2\" = is-active ] && exit 3\n[ \"$2\" = enable ] && { echo 'Unit file "
                                                 "x.service does not exist.'; exit 1; }\nexit 0"));
    const Run run = script.run(QStringLiteral("enable"));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.output.startsWith(QStringLiteral("Could not set the service to start at login")), qPrintable(run.output));
    QVERIFY(!QFileInfo::exists(unit(script, label)));
    QVERIFY(!QFileInfo::exists(configFolder(script) + QStringLiteral("/TarnwickPro")));
    const QList<QStringList> calls = script.systemctl.calls();
    QVERIFY(calls.contains(QStringList {
        QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"), label + QStringLiteral(".service") }));
    QCOMPARE(calls.last(), QStringList({ QStringLiteral("--user"), QStringLiteral("daemon-reload") }));

    // What takes it back may fail too: still one message, and the files go.
    Script stubborn(QStringLiteral("Linux"));
    stubborn.systemctl.setBehaviour(QStringLiteral("[ \"$2\" = is-active ] && exit 3\ncase \"$2\" in "
                                                   "enable|disable|daemon-reload) echo 'Access denied'; exit 1;; esac\nexit 0"));
    const Run refused = stubborn.run(QStringLiteral("enable"));
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.output,
        QStringLiteral("Could not reload the service definitions (systemctl --user daemon-reload): Access denied\n"));
    QVERIFY(!QFileInfo::exists(unit(stubborn, label)));
    QVERIFY(!QFileInfo::exists(configFolder(stubborn) + QStringLiteral("/TarnwickPro")));

    // Over an earlier installation a failure takes nothing away: that service stays as it was.
    Script earlier(QStringLiteral("Linux"));
    QVERIFY(earlier.run(QStringLiteral("enable")).status == 0);
    earlier.systemctl.setBehaviour(QStringLiteral("[ \"$2\" = restart ] && exit 1\nexit 0"));
    QCOMPARE(earlier.run(QStringLiteral("enable")).status, 1);
    QVERIFY(QFileInfo::exists(unit(earlier, label)));
    QVERIFY(QFileInfo::exists(configFolder(earlier) + QStringLiteral("/TarnwickPro")));
}

void ManageServiceScriptTest::updateKeepsTheStateItFound_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("running");
    QTest::newRow("launchd, running") << QStringLiteral("Darwin") << true;
    QTest::newRow("launchd, stopped") << QStringLiteral("Darwin") << false;
    QTest::newRow("systemd, running") << QStringLiteral("Linux") << true;
    QTest::newRow("systemd, stopped") << QStringLiteral("Linux") << false;
}

void ManageServiceScriptTest::updateKeepsTheStateItFound()
{
    QFETCH(QString, system);
    QFETCH(bool, running);
    Script script(system);
    const bool launchd = system == QLatin1String("Darwin");
    const QString folder = launchd ? supportFolder(script) : configFolder(script);
    const QString definition = launchd ? plist(script, label) : unit(script, label);
    touch(folder + QStringLiteral("/TarnwickPro"));
    touch(definition);
    if (running) {
        script.launchctl.setBehaviour(QStringLiteral("exit 0"));
        script.systemctl.setBehaviour(QStringLiteral("exit 0"));
    }
    const Run run = script.run(QStringLiteral("update"));
    QVERIFY2(run.status == 0, qPrintable(run.output));
    QCOMPARE(run.output, QStringLiteral("The background service is updated.\n"));
    verifyInstalledCopy(folder + QStringLiteral("/TarnwickPro"));
    QVERIFY(readFile(definition) != "old");

    // Only what reads the state, reloads the definitions and restarts a running service:
    // nothing that starts a stopped one or changes whether it starts at login.
    QList<QStringList> expected;
    if (launchd) {
        expected = { { QStringLiteral("print"), script.target(label) } };
        if (running)
            expected += QList<QStringList> { { QStringLiteral("print"), script.target(label) },
                { QStringLiteral("bootout"), script.target(label) },
                { QStringLiteral("bootstrap"), QStringLiteral("gui/%1").arg(::getuid()), definition },
                { QStringLiteral("kickstart"), QStringLiteral("-k"), script.target(label) } };
        QCOMPARE(script.launchctl.calls(), expected);
    } else {
        const QString user = QStringLiteral("--user");
        expected = { { user, QStringLiteral("show-environment") },
            { user, QStringLiteral("is-active"), QStringLiteral("--quiet"), label + QStringLiteral(".service") },
            { user, QStringLiteral("daemon-reload") } };
        if (running)
            expected.append({ user, QStringLiteral("restart"), label + QStringLiteral(".service") });
        QCOMPARE(script.systemctl.calls(), expected);
    }
}

void ManageServiceScriptTest::removeWithoutAUserManager()
{
    Script script(QStringLiteral("Linux"));
    QVERIFY(script.run(QStringLiteral("enable")).status == 0);
    script.systemctl.respond(QStringLiteral("Failed to connect to bus: No medium found\n"), 1);
    const auto before = script.systemctl.calls().size();
    const Run run = script.run(QStringLiteral("remove"));
    QVERIFY2(run.status == 0, qPrintable(run.output));
    QCOMPARE(script.systemctl.calls().mid(before),
        QList<QStringList> { QStringList({ QStringLiteral("--user"), QStringLiteral("show-environment") }) });
    QVERIFY(!QFileInfo::exists(unit(script, label)));
    QVERIFY(!QFileInfo::exists(script.inHome(QStringLiteral(".config/systemd/user/default.target.wants/%1.service").arg(label))));
    QVERIFY(!QFileInfo::exists(configFolder(script) + QStringLiteral("/TarnwickPro")));
}

void ManageServiceScriptTest::aMissingServiceProgram()
{
    Script script(QStringLiteral("Darwin"));
    QFile::remove(script.resources + QStringLiteral("/TarnwickPro"));
    const Run run = script.run(QStringLiteral("enable"));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.output,
        QStringLiteral("The service program is missing from the app (%1/TarnwickPro). Reinstall TarnwickPro and try again.\n")
            .arg(script.resources));
    QVERIFY(!QFileInfo::exists(plist(script, label)));
    QVERIFY(script.launchctl.calls().isEmpty());
}

void ManageServiceScriptTest::anUnexpectedFailureStillSaysSo()
{
    Script script(QStringLiteral("Darwin"));
    FakeProgram id(script.root.path() + QStringLiteral("/bin/id"));
    id.respond(QString(), 1);
    const Run run = script.run(QStringLiteral("enable"));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.output.startsWith(QStringLiteral("The service action stopped unexpectedly (line ")), qPrintable(run.output));
    QVERIFY(script.launchctl.calls().isEmpty());
}

void ManageServiceScriptTest::unknownWords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no word") << QStringList {};
    QTest::newRow("words compare exactly") << QStringList { QStringLiteral("Enable") };
    QTest::newRow("an empty word") << QStringList { QString() };
    QTest::newRow("two words") << QStringList { QStringLiteral("enable"), QStringLiteral("remove") };
    QTest::newRow("an option") << QStringList { QStringLiteral("--help") };
}

void ManageServiceScriptTest::unknownWords()
{
    QFETCH(QStringList, arguments);
    for (const QString &system : { QStringLiteral("Darwin"), QStringLiteral("Linux") }) {
        Script script(system);
        const Run run = script.run(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.output, QStringLiteral("usage: ManageService.command enable|disable|remove|update\n"));
        QVERIFY(script.launchctl.calls().isEmpty());
        QVERIFY(script.systemctl.calls().isEmpty());
        QVERIFY(QDir(script.home).isEmpty());
    }
}

QTEST_APPLESS_MAIN(ManageServiceScriptTest)
#include "test_manage_service_script.moc"
