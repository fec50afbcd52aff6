// Find Radios with the real service executable's scan job, in a network namespace of its own
// where one simulated radio answers and every other address of the range refuses.
#include "FixtureData.h"
#include "Modal.h"
#include "NetLab.h"
#include "TestPlaces.h"
#include "WindowParts.h"

#include <QComboBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

class FindRadiosRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void findAndAddTheRadio();

private:
    std::unique_ptr<NetLab> m_lab;
    QProcess m_radio;
    QString m_skip;
};

namespace {

const QString kUser = QStringLiteral("user");

} // namespace

void FindRadiosRoadTest::initTestCase()
{
    QString error;
    m_lab = NetLab::create({ kUser }, &error);
    if (!m_lab) {
        m_skip = QStringLiteral("cannot make network namespaces here (run as root): ") + error;
        return;
    }
    // All of 10.77.0.0/24 is this namespace's own: the radio at .10, nothing listening elsewhere.
    for (const QStringList &step : { QStringList { "link", "set", "lo", "up" }, { "addr", "add", "10.77.0.1/24", "dev", "lo" } })
        if (!m_lab->ip(kUser, step, &error))
            QFAIL(qPrintable(error));
    const QStringList command = m_lab->execPrefix(kUser)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM), "--listen", "10.77.0.10:4992", "--name", "Shack", "--model",
              "FLEX-6700", "--serial", "1234-5678-9012-3456", "--callsign", "N5AC" };
    m_radio.start(command.first(), command.mid(1));
    QByteArray line;
    while (!line.contains('\n') && m_radio.waitForReadyRead(20000))
        line += m_radio.readAll();
    QVERIFY2(line.contains("listening on"), line.constData());
}

void FindRadiosRoadTest::cleanupTestCase()
{
    if (m_radio.state() != QProcess::NotRunning) {
        m_radio.terminate();
        m_radio.waitForFinished(20000);
    }
}

void FindRadiosRoadTest::findAndAddTheRadio()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    TestPlaces test;
    test.writeConfig(configText({}));
    Configurator delegate(test.places.withBundle(QStringLiteral(TARNWICK_BUNDLE)));
    delegate.build();
    delegate.configuration().reload();
    QSignalSpy saved(&delegate.configuration(), &ConfigurationController::saveFinished);

    QString message;
    whenModal([&](QWidget *modal) {
        modal->findChild<QComboBox *>("range")->setEditText("10.77.0.0/24");
        buttonTitled(modal, "Search")->click();
        auto *label = modal->findChild<ElidingLabel *>("message");
        (void)QTest::qWaitFor(
            [&] { return label->value().startsWith(u"Found") || label->value().startsWith(u"No radio"); }, 20000);
        message = label->value();
        buttonTitled(modal, "Add")->click();
    });
    // The job starts in the namespace, where the range is.
    QVERIFY(m_lab->inside(kUser, [&] { delegate.configuration().findRadios(); }));
    QCOMPARE(message, QStringLiteral("Found 1 radio in 10.77.0.0/24."));
    QVERIFY(saved.wait(30000));
    QCOMPARE(statusLine(delegate)->text(),
        QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically."));
    const platform::JsonObject committed = parsedObject(readFile(test.configPath()));
    const platform::JsonArray radios = committed.value("radios").toArray();
    QCOMPARE(radios.size(), 1);
    const platform::JsonObject radio = radios.at(0).toObject();
    QCOMPARE(radio.value("name").toString(), QStringLiteral("Shack"));
    QCOMPARE(radio.value("serialNumber").toString(), QStringLiteral("1234-5678-9012-3456"));
    QCOMPARE(radio.value("ipAddress").toString(), QStringLiteral("10.77.0.10"));
}

QTEST_MAIN(FindRadiosRoadTest)
#include "test_find_radios_road.moc"
