#include "platform/ServiceManager.h"

#include <QtTest>

using platform::ProcessOutput;
using platform::ServiceState;

Q_DECLARE_METATYPE(std::optional<ProcessOutput>)
Q_DECLARE_METATYPE(ServiceState)
Q_DECLARE_METATYPE(std::optional<bool>)

// How one label's answer reads, for the answers that only one service manager gives.
class ServiceManagerTest : public QObject {
    Q_OBJECT
private slots:
    void systemctl_data();
    void systemctl();
    void launchctl_data();
    void launchctl();
    void systemctlUnreachableReadsTheLink_data();
    void systemctlUnreachableReadsTheLink();
    void launchctlDisabled_data();
    void launchctlDisabled();
};

namespace {

std::optional<ProcessOutput> said(int status, const char *output)
{
    return ProcessOutput { status, QString::fromUtf8(output) };
}

void columns()
{
    QTest::addColumn<std::optional<ProcessOutput>>("answer");
    QTest::addColumn<bool>("definitionExists");
    QTest::addColumn<ServiceState>("state");
    QTest::addColumn<bool>("startsAtLogin");
}

// The current row, read by the reader.
void readsAs(platform::LabelStatus (*read)(const std::optional<ProcessOutput> &, bool))
{
    QFETCH(std::optional<ProcessOutput>, answer);
    QFETCH(bool, definitionExists);
    QFETCH(ServiceState, state);
    QFETCH(bool, startsAtLogin);
    const platform::LabelStatus status = read(answer, definitionExists);
    QCOMPARE(status.state, state);
    QCOMPARE(status.startsAtLogin, startsAtLogin);
}

} // namespace

void ServiceManagerTest::systemctl_data()
{
    columns();
    using S = ServiceState;
    QTest::newRow("running and enabled") << said(
        0, "LoadState=loaded\nActiveState=active\nSubState=running\nUnitFileState=enabled\n")
                                         << true << S::Running << true;
    QTest::newRow("running from a unit file since removed")
        << said(0, "LoadState=not-found\nActiveState=active\nSubState=running\nUnitFileState=\n") << false << S::Running << false;
    QTest::newRow("active, but its process has exited")
        << said(0, "LoadState=loaded\nActiveState=active\nSubState=exited\nUnitFileState=enabled\n") << true
        << S::LoadedNotRunning << true;
    QTest::newRow("waiting to restart after a crash")
        << said(0, "LoadState=loaded\nActiveState=activating\nSubState=auto-restart\nUnitFileState=enabled\n") << true
        << S::LoadedNotRunning << true;
    QTest::newRow("stopping") << said(
        0, "LoadState=loaded\nActiveState=deactivating\nSubState=stop-sigterm\nUnitFileState=disabled\n")
                              << true << S::LoadedNotRunning << false;
    QTest::newRow("stopped by disable") << said(
        0, "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=disabled\n")
                                        << true << S::NotLoaded << false;
    QTest::newRow("given up after failing") << said(
        0, "LoadState=loaded\nActiveState=failed\nSubState=failed\nUnitFileState=enabled\n")
                                            << true << S::Failed << true;
    QTest::newRow("masked") << said(0, "LoadState=masked\nActiveState=inactive\nSubState=dead\nUnitFileState=masked\n") << true
                            << S::NotLoaded << false;
    QTest::newRow("enabled for this boot only counts as not set up")
        << said(0, "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=enabled-runtime\n") << true
        << S::NotLoaded << false;
    QTest::newRow("states compare exactly") << said(
        0, "LoadState=loaded\nActiveState=Active\nSubState=Running\nUnitFileState=Enabled\n")
                                            << true << S::LoadedNotRunning << false;
    QTest::newRow("no user manager") << said(1, "Failed to connect to bus: No medium found\n") << true << S::Unavailable << false;
    QTest::newRow("an answer without the states") << said(0, "Unknown property\n") << true << S::Unavailable << false;
    QTest::newRow("systemctl cannot be started") << std::optional<ProcessOutput>() << true << S::Unavailable << false;
}

void ServiceManagerTest::systemctl()
{
    // With the manager's answer its word on enablement is all: the link is not looked at.
    readsAs([](const std::optional<ProcessOutput> &answer, bool definitionExists) {
        return platform::readSystemctlShow(answer, definitionExists, !definitionExists);
    });
}

void ServiceManagerTest::systemctlUnreachableReadsTheLink_data()
{
    QTest::addColumn<std::optional<ProcessOutput>>("answer");
    QTest::addColumn<bool>("linked");
    const auto noBus = said(1, "Failed to connect to bus: No medium found\n");
    QTest::newRow("no user manager, enabled") << noBus << true;
    QTest::newRow("no user manager, not enabled") << noBus << false;
    QTest::newRow("systemctl cannot be started, enabled") << std::optional<ProcessOutput>() << true;
    QTest::newRow("an answer without the states, enabled") << said(0, "Unknown property\n") << true;
}

void ServiceManagerTest::systemctlUnreachableReadsTheLink()
{
    QFETCH(std::optional<ProcessOutput>, answer);
    QFETCH(bool, linked);
    const platform::LabelStatus status = platform::readSystemctlShow(answer, true, linked);
    QCOMPARE(status.state, ServiceState::Unavailable);
    QCOMPARE(status.startsAtLogin, linked);
}

void ServiceManagerTest::launchctl_data()
{
    columns();
    using S = ServiceState;
    QTest::newRow("running") << said(0, "gui/501/x = {\n\tstate = running\n}\n") << false << S::Running << false;
    QTest::newRow("running is found case-sensitively") << said(0, "State = Running\n") << true << S::LoadedNotRunning << true;
    QTest::newRow("not found") << said(113, "Could not find service \"x\" in domain for port\n") << true << S::NotLoaded << true;
    QTest::newRow("not found, older wording")
        << said(113, "Could not find specified service\n") << false << S::NotLoaded << false;
    QTest::newRow("the not-found text with success is loaded")
        << said(0, "Could not find service\n") << false << S::LoadedNotRunning << false;
    QTest::newRow("refused") << said(5, "Operation not permitted\n") << true << S::Unavailable << true;
    QTest::newRow("launchctl cannot be started") << std::optional<ProcessOutput>() << true << S::Unavailable << true;
}

void ServiceManagerTest::launchctl()
{
    readsAs(platform::readLaunchctlPrint);
}

void ServiceManagerTest::launchctlDisabled_data()
{
    QTest::addColumn<std::optional<ProcessOutput>>("answer");
    QTest::addColumn<std::optional<bool>>("disabled");
    const auto list = [](const char *entries) {
        return said(0, (QByteArray("disabled services = {\n") + entries + "}\nlogin item associations = {\n}\n").constData());
    };
    QTest::newRow("disabled") << list("\t\"com.apple.x\" => enabled\n\t\"net.tarnwick.TarnwickPro\" => disabled\n")
                              << std::optional(true);
    QTest::newRow("enabled") << list("\t\"net.tarnwick.TarnwickPro\" => enabled\n") << std::optional(false);
    QTest::newRow("disabled, before macOS 13") << list("\t\"net.tarnwick.TarnwickPro\" => true\n") << std::optional(true);
    QTest::newRow("enabled, before macOS 13") << list("\t\"net.tarnwick.TarnwickPro\" => false\n") << std::optional(false);
    QTest::newRow("not named") << list("\t\"net.tarnwick.TarnwickPro.other\" => disabled\n") << std::optional(false);
    QTest::newRow("refused") << said(5, "Operation not permitted\n") << std::optional<bool>();
    QTest::newRow("launchctl cannot be started") << std::optional<ProcessOutput>() << std::optional<bool>();
}

void ServiceManagerTest::launchctlDisabled()
{
    QFETCH(std::optional<ProcessOutput>, answer);
    QFETCH(std::optional<bool>, disabled);
    QCOMPARE(platform::readLaunchctlDisabled(answer, QStringLiteral("net.tarnwick.TarnwickPro")), disabled);
}

QTEST_APPLESS_MAIN(ServiceManagerTest)
#include "test_service_manager.moc"
