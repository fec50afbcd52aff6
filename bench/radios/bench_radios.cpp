#include "app/Configurator.h"
#include "gui/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

// What loading a configuration costs as the radio list grows, and whether
// drawing the list stays flat: only the visible rows are painted.
class RadiosBenchmark : public QObject {
    Q_OBJECT
private slots:
    void reloadAndRefresh_data();
    void reloadAndRefresh();
    void refreshOnly_data();
    void refreshOnly();
    void drawList_data();
    void drawList();
};

namespace {

QByteArray configuration(int count)
{
    QJsonArray radios;
    for (int i = 0; i < count; ++i)
        radios.append(QJsonObject { { "name", QStringLiteral("Radio %1").arg(i) }, { "model", QStringLiteral("FLEX-6600") },
            { "ipAddress", QStringLiteral("10.%1.%2.%3").arg(i / 62500).arg(i / 250 % 250).arg(i % 250 + 1) },
            { "serialNumber", QStringLiteral("1219-4107-%1").arg(i, 9, 10, QLatin1Char('0')) },
            { "callsign", QStringLiteral("W1AW") }, { "version", QStringLiteral("3.5.8.100") }, { "enabled", i % 3 != 0 } });
    return QJsonDocument(QJsonObject { { "broadcastIntervalMs", 3000 }, { "radios", radios } }).toJson();
}

// A controller with its window built around a configuration file of `count` radios.
struct Loaded {
    QTemporaryDir root;
    platform::Places places;
    Configurator d;

    explicit Loaded(int count)
        : places(platform::Places::forBundle(root.path() + "/TarnwickPro.app", root.path(), root.path(), 501))
        , d(places)
    {
        QDir().mkpath(QFileInfo(d.places().configFile()).absolutePath());
        QFile file(d.places().configFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration(count)) < 0)
            qFatal("cannot write the configuration");
        file.close();
        d.build();
        if (d.configuration().radioCount() != count)
            qFatal("the configuration did not load");
    }
};

void counts()
{
    QTest::addColumn<int>("count");
    for (int count : { 10, 1000, 10000 })
        QTest::addRow("%d radios", count) << count;
}

} // namespace

void RadiosBenchmark::reloadAndRefresh_data()
{
    counts();
}

void RadiosBenchmark::reloadAndRefresh()
{
    QFETCH(int, count);
    Loaded loaded(count);
    QBENCHMARK
    {
        loaded.d.configuration().reload(); // reads the file, then refreshRadios()
    }
    QCOMPARE(loaded.d.configuration().radioCount(), count);
}

void RadiosBenchmark::refreshOnly_data()
{
    counts();
}

void RadiosBenchmark::refreshOnly()
{
    QFETCH(int, count);
    Loaded loaded(count);
    QBENCHMARK
    {
        loaded.d.configuration().refreshRadios();
    }
    QCOMPARE(loaded.d.configuration().radioCount(), count);
}

void RadiosBenchmark::drawList_data()
{
    counts();
}

void RadiosBenchmark::drawList()
{
    QFETCH(int, count);
    Loaded loaded(count);
    loaded.d.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(loaded.d.window()));
    QBENCHMARK
    {
        const QPixmap picture = loaded.d.window()->findChild<QListView *>(QStringLiteral("radioList"))->viewport()->grab();
        QVERIFY(!picture.isNull());
    }
}

QTEST_MAIN(RadiosBenchmark)
#include "bench_radios.moc"
