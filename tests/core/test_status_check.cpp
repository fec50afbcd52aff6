#include "FakeProgram.h"
#include "FixtureData.h"
#include "core/StatusCheck.h"
#include "platform/Identifiers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using platform::ServiceManager;
using platform::ServiceState;
using service::ServiceStatus;

Q_DECLARE_METATYPE(QList<ServiceState>)
Q_DECLARE_METATYPE(ServiceStatus::Colour)
Q_DECLARE_METATYPE(ServiceManager)

namespace {

// What one label's service is doing, as either service manager would tell it.
enum class Situation { NotFound, NotFoundOtherWording, StoppedButEnabled, Running, Waiting, Refused, Failed };

struct Answer {
    int status;
    const char *output;
};

Answer launchctlSays(Situation situation)
{
    switch (situation) {
    case Situation::NotFound:
    case Situation::StoppedButEnabled:
        return { 113, "Bad request.\nCould not find service \"x\" in domain for port\n" };
    case Situation::NotFoundOtherWording:
        return { 113, "Could not find specified service\n" };
    case Situation::Running:
        return { 0, "gui/501/x = {\n\tstate = running\n\tpid = 812\n}\n" };
    case Situation::Waiting:
        return { 0, "gui/501/x = {\n\tstate = not running\n\tlast exit code = 1\n}\n" };
    case Situation::Refused:
    case Situation::Failed: // launchd has no such state
        break;
    }
    return { 5, "Operation not permitted\n" };
}

Answer systemctlSays(Situation situation)
{
    switch (situation) {
    case Situation::NotFound:
        return { 0, "LoadState=not-found\nActiveState=inactive\nSubState=dead\nUnitFileState=\n" };
    case Situation::NotFoundOtherWording:
        return { 0, "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=disabled\n" };
    case Situation::StoppedButEnabled:
        return { 0, "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=enabled\n" };
    case Situation::Running:
        return { 0, "LoadState=loaded\nActiveState=active\nSubState=running\nUnitFileState=enabled\n" };
    case Situation::Waiting:
        return { 0, "LoadState=loaded\nActiveState=activating\nSubState=auto-restart\nUnitFileState=enabled\n" };
    case Situation::Failed:
        return { 0, "LoadState=loaded\nActiveState=failed\nSubState=failed\nUnitFileState=enabled\n" };
    case Situation::Refused:
        break;
    }
    return { 1, "Failed to connect to bus: No medium found\n" };
}

using Situations = QList<Situation>;
using Definitions = QList<bool>; // whether each label's definition file exists

// A service manager that answers for each label as the row says.
QString behaviour(ServiceManager manager, const Situations &situations)
{
    const QStringList labels = service::probedLabels();
    QString script = QStringLiteral("case \"$*\" in\n");
    for (int index = 0; index < labels.size(); ++index) {
        const Answer answer
            = manager == ServiceManager::Launchd ? launchctlSays(situations[index]) : systemctlSays(situations[index]);
        const QString pattern = manager == ServiceManager::Launchd
            ? QStringLiteral("*/") + labels[index]
            : QStringLiteral("*\" ") + labels[index] + QStringLiteral(".service\"");
        script += QStringLiteral("  %1) printf '%s' %2; exit %3;;\n")
                      .arg(pattern, shellQuoted(QString::fromUtf8(answer.output)))
                      .arg(answer.status);
    }
    return script + QStringLiteral("esac\nexit 99");
}

struct Machine {
    QTemporaryDir root;
    platform::Places places;
    std::unique_ptr<FakeProgram> manager;

    explicit Machine(ServiceManager kind)
    {
        const QString home = root.path() + QStringLiteral("/home");
        const QString bundle = root.path() + QStringLiteral("/TarnwickPro.app");
        places = kind == ServiceManager::Launchd ? platform::Places::forMacOS(bundle, home, root.path(), 501)
                                                 : platform::Places::forLinux(bundle, home, root.path(), 501);
        places.launchctl = root.path() + QStringLiteral("/bin/launchctl");
        places.systemctl = root.path() + QStringLiteral("/bin/systemctl");
        manager = std::make_unique<FakeProgram>(kind == ServiceManager::Launchd ? places.launchctl : places.systemctl);
    }

    void define(const QString &label) const
    {
        const QString file = platform::serviceDefinitionFile(places, label);
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeFile(file, "definition");
    }
};

const QString running = QStringLiteral("\u25CF Running");
const QString restarting = QStringLiteral("\u25CF Starting / restarting");
const QString unavailable = QStringLiteral("\u25CF Status unavailable");
const QString stopped = QStringLiteral("\u25CF Stopped");
const QString disabled = QStringLiteral("\u25CF Disabled");
const QString failed = QStringLiteral("\u25CF Failed");

} // namespace

class StatusCheckTest : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void eitherServiceManager_data();
    void eitherServiceManager();
    void asksEachLabelInOrder_data();
    void asksEachLabelInOrder();
    void withoutTheManagerTheLinkTells();
};

void StatusCheckTest::texts_data()
{
    QTest::addColumn<QList<ServiceState>>("states");
    QTest::addColumn<bool>("startup");
    QTest::addColumn<QString>("state");
    QTest::addColumn<ServiceStatus::Colour>("colour");
    QTest::addColumn<bool>("isRunning");
    QTest::addColumn<QString>("toolTip");

    using C = ServiceStatus::Colour;
    using S = ServiceState;
    const QString none;
    const QString log
        = QStringLiteral("The background service stopped with an error. To read its log, run: journalctl --user -u %1");
    QTest::newRow("running wins over everything")
        << QList { S::Unavailable, S::LoadedNotRunning, S::Running } << false << running << C::Green << true << none;
    QTest::newRow("loaded wins over unavailable")
        << QList { S::Unavailable, S::LoadedNotRunning, S::NotLoaded } << true << restarting << C::Orange << false << none;
    QTest::newRow("loaded wins over failed")
        << QList { S::Failed, S::LoadedNotRunning, S::NotLoaded } << true << restarting << C::Orange << false << none;
    QTest::newRow("failed wins over unavailable and startup") << QList { S::Unavailable, S::Failed,
        S::NotLoaded } << true << failed << C::Red << false << log.arg(identifiers::serviceLabelLowerCase());
    QTest::newRow("failed names its own label") << QList { S::Failed, S::NotLoaded, S::Failed } << false << failed << C::Red
                                                << false << log.arg(identifiers::serviceLabel());
    QTest::newRow("unavailable wins over startup")
        << QList { S::NotLoaded, S::Unavailable, S::NotLoaded } << true << unavailable << C::Orange << false << none;
    QTest::newRow("startup alone") << QList { S::NotLoaded, S::NotLoaded, S::NotLoaded } << true << stopped << C::Secondary
                                   << false << none;
    QTest::newRow("nothing at all") << QList { S::NotLoaded, S::NotLoaded, S::NotLoaded } << false << disabled << C::Secondary
                                    << false << none;
}

void StatusCheckTest::texts()
{
    QFETCH(QList<ServiceState>, states);
    QFETCH(bool, startup);
    QFETCH(QString, state);
    QFETCH(ServiceStatus::Colour, colour);
    QFETCH(bool, isRunning);
    const ServiceStatus status = service::classify(states, startup);
    QCOMPARE(status.stateText, state);
    QCOMPARE(status.colour, colour);
    QCOMPARE(status.running, isRunning);
    QTEST(status.stateToolTip, "toolTip");
    QCOMPARE(status.startupText,
        startup ? QStringLiteral("Configured to start at login") : QStringLiteral("Automatic startup is not configured"));
}

void StatusCheckTest::eitherServiceManager_data()
{
    QTest::addColumn<ServiceManager>("manager");
    QTest::addColumn<Situations>("situations");
    QTest::addColumn<Definitions>("definitions");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("startup");

    using S = Situation;
    const Definitions none { false, false, false };
    for (const auto &[manager, name] :
        { std::pair { ServiceManager::Launchd, "launchctl" }, std::pair { ServiceManager::Systemd, "systemctl" } }) {
        const auto row = [name](const char *what) -> QTestData & { return QTest::addRow("%s: %s", name, what); };
        row("running only under the lower-case label")
            << manager << Situations { S::NotFound, S::Running, S::NotFound } << none << running << false;
        row("loaded under the legacy label, not running")
            << manager << Situations { S::NotFound, S::NotFound, S::Waiting } << none << restarting << false;
        row("nothing loaded, only the legacy label set up")
            << manager << Situations { S::NotFound, S::NotFoundOtherWording, S::StoppedButEnabled }
            << Definitions { false, false, true } << stopped << true;
        row("nothing loaded, nothing set up")
            << manager << Situations { S::NotFound, S::NotFound, S::NotFound } << none << disabled << false;
        row("a refusal, nothing loaded") << manager << Situations { S::NotFound, S::Refused, S::NotFound } << none << unavailable
                                         << false;
        row("a refusal beside a loaded label")
            << manager << Situations { S::Refused, S::Waiting, S::NotFound } << none << restarting << false;
    }
    // A definition file alone: launchd loads it at login, systemd only when the unit is enabled.
    QTest::newRow("launchctl: a definition, not loaded")
        << ServiceManager::Launchd << Situations { S::NotFoundOtherWording, S::NotFound, S::NotFound }
        << Definitions { true, false, false } << stopped << true;
    QTest::newRow("systemctl: a definition, not enabled")
        << ServiceManager::Systemd << Situations { S::NotFoundOtherWording, S::NotFound, S::NotFound }
        << Definitions { true, false, false } << disabled << false;
    QTest::newRow("systemctl: given up after failing")
        << ServiceManager::Systemd << Situations { S::Failed, S::NotFound, S::NotFound } << Definitions { true, false, false }
        << failed << true;
    QTest::newRow("systemctl: enabled, but the file is gone")
        << ServiceManager::Systemd << Situations { S::StoppedButEnabled, S::NotFound, S::NotFound } << none << disabled << false;
}

void StatusCheckTest::eitherServiceManager()
{
    QFETCH(ServiceManager, manager);
    QFETCH(Situations, situations);
    QFETCH(Definitions, definitions);
    QFETCH(QString, state);
    QFETCH(bool, startup);
    Machine machine(manager);
    machine.manager->setBehaviour(behaviour(manager, situations));
    for (int index = 0; index < definitions.size(); ++index)
        if (definitions[index])
            machine.define(service::probedLabels()[index]);

    const ServiceStatus status = service::checkService(machine.places);
    QCOMPARE(status.stateText, state);
    QCOMPARE(status.startup, startup);
    QCOMPARE(machine.manager->calls().size(), 3);
}

void StatusCheckTest::asksEachLabelInOrder_data()
{
    QTest::addColumn<ServiceManager>("manager");
    QTest::addColumn<QList<QStringList>>("calls");
    const QString property = QStringLiteral("--property=LoadState,ActiveState,SubState,UnitFileState");
    QList<QStringList> launchctl;
    QList<QStringList> systemctl;
    for (const QString &label : service::probedLabels()) {
        launchctl.append({ QStringLiteral("print"), QStringLiteral("gui/501/") + label });
        systemctl.append({ QStringLiteral("--user"), QStringLiteral("show"), property, label + QStringLiteral(".service") });
    }
    QTest::newRow("launchctl") << ServiceManager::Launchd << launchctl;
    QTest::newRow("systemctl") << ServiceManager::Systemd << systemctl;
}

void StatusCheckTest::asksEachLabelInOrder()
{
    QFETCH(ServiceManager, manager);
    QFETCH(QList<QStringList>, calls);
    Machine machine(manager);
    machine.manager->respond(QStringLiteral("nothing useful"), 1);
    QCOMPARE(service::checkService(machine.places).stateText, unavailable);
    QCOMPARE(machine.manager->calls(), calls);

    // A service manager that cannot be started at all counts the same.
    QVERIFY(QFile::remove(machine.manager->path()));
    QCOMPARE(service::checkService(machine.places).stateText, unavailable);
}

// The manager cannot be asked: the next login still starts what default.target.wants names.
void StatusCheckTest::withoutTheManagerTheLinkTells()
{
    Machine machine(ServiceManager::Systemd);
    machine.manager->respond(QStringLiteral("Failed to connect to bus: No medium found\n"), 1);
    const QString label = identifiers::serviceLabel();
    machine.define(label);
    const QString link = platform::loginWantsLink(machine.places, label);
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(QFile::link(platform::serviceDefinitionFile(machine.places, label), link));
    ServiceStatus status = service::checkService(machine.places);
    QCOMPARE(status.stateText, unavailable);
    QCOMPARE(status.startupText, QStringLiteral("Configured to start at login"));

    // A link to a unit file that is gone starts nothing.
    QVERIFY(QFile::remove(platform::serviceDefinitionFile(machine.places, label)));
    status = service::checkService(machine.places);
    QCOMPARE(status.startupText, QStringLiteral("Automatic startup is not configured"));
}

QTEST_APPLESS_MAIN(StatusCheckTest)
#include "test_status_check.moc"
