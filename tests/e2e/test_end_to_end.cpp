// The configurator with the real service executable and a simulated radio on loopback.
#include "Modal.h"
#include "TestPlaces.h"
#include "WindowParts.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void addARadioThenLeaveItOut();
};

namespace {

// Starts the simulator on a free loopback port and returns "127.0.0.1:PORT".
QString startRadio(QProcess &radio)
{
    radio.start(QStringLiteral(TARNWICK_RADIO_SIM),
        { QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--name"), QStringLiteral("Shack"),
            QStringLiteral("--model"), QStringLiteral("FLEX-6700"), QStringLiteral("--serial"),
            QStringLiteral("1234-5678-9012-3456"), QStringLiteral("--callsign"), QStringLiteral("N5AC") });
    if (!radio.waitForStarted(20000))
        return {};
    QByteArray line;
    while (!line.contains('\n') && radio.waitForReadyRead(20000))
        line += radio.readAll();
    const QByteArray prefix = "listening on ";
    const int at = line.indexOf(prefix);
    return at < 0 ? QString() : QString::fromUtf8(line.mid(at + prefix.size())).trimmed();
}

QJsonObject configFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace

void EndToEndTest::addARadioThenLeaveItOut()
{
    QProcess radio;
    const QString address = startRadio(radio);
    QVERIFY2(address.startsWith(QStringLiteral("127.0.0.1:")), qPrintable(address));

    TestPlaces test;
    Configurator delegate(test.places.withBundle(QStringLiteral(TARNWICK_BUNDLE)));
    delegate.launch();
    QSignalSpy saved(&delegate.configuration(), &ConfigurationController::saveFinished);

    typeAndOk(QStringLiteral("  ") + address + QStringLiteral("\n"));
    delegate.configuration().addRadio();
    QVERIFY(saved.wait(30000));
    QCOMPARE(statusLine(delegate)->text(),
        QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically."));

    QCOMPARE(detailTitle(delegate)->text(), QStringLiteral("Shack"));
    QCOMPARE(detailValues(delegate).value(QStringLiteral("model"))->text(), QStringLiteral("FLEX-6700"));
    QCOMPARE(detailValues(delegate).value(QStringLiteral("serialNumber"))->text(), QStringLiteral("1234-5678-9012-3456"));
    QCOMPARE(detailValues(delegate).value(QStringLiteral("callsign"))->text(), QStringLiteral("N5AC"));
    QCOMPARE(detailValues(delegate).value(QStringLiteral("ipAddress"))->text(), address);
    QVERIFY(includeCheckBox(delegate)->isChecked());

    const QJsonArray committed = configFile(test.configPath()).value(QStringLiteral("radios")).toArray();
    QCOMPARE(committed.size(), 1);
    QCOMPARE(committed.at(0)[QStringLiteral("serialNumber")].toString(), QStringLiteral("1234-5678-9012-3456"));
    QCOMPARE(committed.at(0)[QStringLiteral("enabled")].toBool(), true);

    // Leaving the radio out of discovery commits again, and the first configuration is backed up.
    includeCheckBox(delegate)->click();
    QVERIFY(saved.wait(30000));
    QCOMPARE(statusLine(delegate)->text(),
        QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically."));
    QCOMPARE(
        configFile(test.configPath()).value(QStringLiteral("radios")).toArray().at(0)[QStringLiteral("enabled")].toBool(true),
        false);

    const QDir backups(QFileInfo(test.configPath()).absolutePath() + QStringLiteral("/backups"));
    const QStringList kept = backups.entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QJsonObject backup = configFile(backups.filePath(kept.first()));
    QCOMPARE(backup.value(QStringLiteral("radios")).toArray().at(0)[QStringLiteral("enabled")].toBool(), true);

    radio.terminate();
    QVERIFY(radio.waitForFinished(20000));
}

QTEST_MAIN(EndToEndTest)
#include "test_end_to_end.moc"
