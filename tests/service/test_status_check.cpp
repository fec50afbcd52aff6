#include "service/StatusCheck.h"

#include <QtTest>

using service::LabelAnswer;
using service::ServiceStatus;

Q_DECLARE_METATYPE(QList<LabelAnswer>)
Q_DECLARE_METATYPE(ServiceStatus::Colour)

namespace {

LabelAnswer answer(int status, const QString &output)
{
    return LabelAnswer{platform::ProcessOutput{status, output}};
}

const LabelAnswer notLoaded = answer(113, QStringLiteral("Bad request.\nCould not find service \"x\" in domain for port\n"));
const LabelAnswer notLoadedOld = answer(113, QStringLiteral("Could not find specified service\n"));
const LabelAnswer running = answer(0, QStringLiteral("gui/501/x = {\n\tstate = running\n}\n"));
const LabelAnswer waiting = answer(0, QStringLiteral("gui/501/x = {\n\tstate = not running\n}\n"));
const LabelAnswer strange = answer(5, QStringLiteral("Operation not permitted\n"));
const LabelAnswer cannotRun = LabelAnswer{std::nullopt};

} // namespace

class StatusCheckTest : public QObject {
    Q_OBJECT
private slots:
    void classifies_data();
    void classifies();
};

void StatusCheckTest::classifies_data()
{
    QTest::addColumn<QList<LabelAnswer>>("answers");
    QTest::addColumn<bool>("startup");
    QTest::addColumn<QString>("state");
    QTest::addColumn<ServiceStatus::Colour>("colour");
    QTest::addColumn<bool>("running");

    using C = ServiceStatus::Colour;
    QTest::newRow("running under the lower-case label")
        << QList{notLoaded, running, notLoaded} << false << QStringLiteral("\u25CF Running") << C::Green << true;
    QTest::newRow("loaded under the legacy label, not running")
        << QList{notLoaded, notLoaded, waiting} << false << QStringLiteral("\u25CF Starting / restarting") << C::Orange << false;
    QTest::newRow("nothing loaded, a property list exists")
        << QList{notLoaded, notLoadedOld, notLoaded} << true << QStringLiteral("\u25CF Stopped") << C::Secondary << false;
    QTest::newRow("nothing loaded, no property list")
        << QList{notLoaded, notLoaded, notLoaded} << false << QStringLiteral("\u25CF Disabled") << C::Secondary << false;
    QTest::newRow("an unexpected failure, nothing loaded")
        << QList{notLoaded, strange, notLoaded} << true << QStringLiteral("\u25CF Status unavailable") << C::Orange << false;
    QTest::newRow("the service manager cannot be run")
        << QList{cannotRun, cannotRun, cannotRun} << false << QStringLiteral("\u25CF Status unavailable") << C::Orange << false;
    QTest::newRow("an unexpected failure beside a loaded label")
        << QList{strange, waiting, notLoaded} << false << QStringLiteral("\u25CF Starting / restarting") << C::Orange << false;
    QTest::newRow("running is found case-sensitively")
        << QList{answer(0, QStringLiteral("State = Running")), notLoaded, notLoaded} << false
        << QStringLiteral("\u25CF Starting / restarting") << C::Orange << false;
}

void StatusCheckTest::classifies()
{
    QFETCH(QList<LabelAnswer>, answers);
    QFETCH(bool, startup);
    QFETCH(QString, state);
    QFETCH(ServiceStatus::Colour, colour);
    QFETCH(bool, running);
    const ServiceStatus status = service::classify(answers, startup);
    QCOMPARE(status.stateText, state);
    QCOMPARE(status.colour, colour);
    QCOMPARE(status.running, running);
    QCOMPARE(status.startupText, startup ? QStringLiteral("Configured to start at login")
                                         : QStringLiteral("Automatic startup is not configured"));
}

QTEST_APPLESS_MAIN(StatusCheckTest)
#include "test_status_check.moc"
