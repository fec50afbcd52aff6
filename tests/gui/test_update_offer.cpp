#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "Render.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The once-per-launch offer to update an installed service whose copy of the
// service executable differs from the bundle's.
class UpdateOfferTest : public QObject {
    Q_OBJECT
private slots:
    // As on a machine without Qt's optional image-format plugins: only what Qt reads itself.
    void initTestCase() { QCoreApplication::setLibraryPaths({}); }
    void whenItIsOffered_data();
    void whenItIsOffered();
    void theAlert();
    void updateKeepsTheServiceAsItWas();
    void updateWhileBusyIsDropped();
};

namespace {

// How the home is set up before the offer.
enum class Installed { None, Same, Different, Longer, OneByteDifferent, Unreadable };
// Label: its definition, enabled; Disabled: the definition left after "Disable".
enum class SetUp { Label, Disabled, LowerCase, Legacy, Nothing };

struct Alert {
    bool shown = false;
    QString text;
    QString informativeText;
    QStringList buttons;
    QString defaultButton;
    QSize iconSize;
};

struct Window : BuiltWindow {
    FakeProgram script { test.places.resource(QStringLiteral("ManageService.command")) };

    Window()
        : BuiltWindow(
            configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), QStringLiteral("1019-4321-6600-7788")) }))
    {
        open();
    }

    QByteArray bundled() const { return readFile(test.places.resource(QStringLiteral("TarnwickPro"))); }

    void install(Installed installed) const
    {
        const QString path = test.places.installedServiceExecutable();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QByteArray bytes = bundled();
        switch (installed) {
        case Installed::None:
            return;
        case Installed::Same:
            break;
        case Installed::Different:
            bytes = "an older service";
            break;
        case Installed::Longer:
            bytes += "# and a newer part\n";
            break;
        case Installed::OneByteDifferent:
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
            break;
        case Installed::Unreadable:
            QDir().mkpath(path); // a folder where the file would be
            return;
        }
        writeFile(path, bytes);
    }

    void setUp(SetUp setUp) const
    {
        const QString label = setUp == SetUp::LowerCase ? identifiers::serviceLabelLowerCase()
            : setUp == SetUp::Legacy                    ? identifiers::legacyServiceLabel()
                                                        : identifiers::serviceLabel();
        if (setUp == SetUp::Nothing)
            return;
        const QString file = platform::serviceDefinitionFile(test.places, label);
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeFile(file, "definition");
        // Stopped either way, so an update that starts it would show.
        const bool enabled = setUp != SetUp::Disabled;
        if (test.places.serviceManager == platform::ServiceManager::Systemd)
            test.serviceManager->setBehaviour(
                QStringLiteral(
                    "case \"$*\" in *' %1.service')\n"
                    "  printf 'LoadState=loaded\\nActiveState=inactive\\nSubState=dead\\nUnitFileState=%2\\n'; exit 0;;\n"
                    "esac\n")
                    .arg(label, enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                + test.notLoaded());
        else
            test.serviceManager->setBehaviour(
                QStringLiteral(
                    "[ \"$1\" = print-disabled ] && { printf 'disabled services = {\\n\\t\"%1\" => %2\\n}\\n'; exit 0; }\n")
                    .arg(label, enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                + test.notLoaded());
    }

    // Runs the offer; an alert that opens is recorded and answered with the button titled so.
    Alert offer(const QString &answer) const
    {
        Alert alert;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || alert.shown)
                return;
            alert.shown = true;
            alert.text = box->text();
            alert.informativeText = box->informativeText();
            for (QAbstractButton *button : box->buttons())
                alert.buttons.append(button->text());
            alert.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            alert.iconSize = box->iconPixmap().size();
            saveRendering(box, QStringLiteral("update-offer"));
            buttonTitled(box, answer)->click();
        });
        poll.start(5);
        delegate->service().offerServiceRefresh();
        return alert;
    }
};

} // namespace

Q_DECLARE_METATYPE(Installed)
Q_DECLARE_METATYPE(SetUp)

void UpdateOfferTest::whenItIsOffered_data()
{
    QTest::addColumn<Installed>("installed");
    QTest::addColumn<SetUp>("setUp");
    QTest::addColumn<bool>("offered");
    QTest::newRow("never enabled: no installed copy") << Installed::None << SetUp::Label << false;
    QTest::newRow("identical copies") << Installed::Same << SetUp::Label << false;
    QTest::newRow("differ, set up only under the lower-case label") << Installed::Different << SetUp::LowerCase << false;
    QTest::newRow("differ, set up only under the legacy label") << Installed::Different << SetUp::Legacy << false;
    QTest::newRow("differ, not set up") << Installed::Different << SetUp::Nothing << false;
    QTest::newRow("differ, disabled by the user") << Installed::Different << SetUp::Disabled << false;
    QTest::newRow("installed copy unreadable") << Installed::Unreadable << SetUp::Label << false;
    QTest::newRow("differ and set up") << Installed::Different << SetUp::Label << true;
    QTest::newRow("the installed copy is the newer one") << Installed::Longer << SetUp::Label << true;
    QTest::newRow("same length, one byte differs") << Installed::OneByteDifferent << SetUp::Label << true;
}

void UpdateOfferTest::whenItIsOffered()
{
    QFETCH(Installed, installed);
    QFETCH(SetUp, setUp);
    QFETCH(bool, offered);
    Window window;
    window.install(installed);
    window.setUp(setUp);
    const QString before = statusLine(*window.delegate)->text();

    QCOMPARE(window.offer(QStringLiteral("Later")).shown, offered);
    // Neither saying nothing nor "Later" changes anything.
    QCOMPARE(statusLine(*window.delegate)->text(), before);
    QVERIFY(!window.delegate->gate().isClosed());
    QVERIFY(window.script.calls().isEmpty());
}

void UpdateOfferTest::theAlert()
{
    Window window;
    window.install(Installed::Different);
    window.setUp(SetUp::Label);
    const Alert alert = window.offer(QStringLiteral("Later"));
    QVERIFY(alert.shown);
    QCOMPARE(alert.text, QStringLiteral("Update the background service?"));
    QCOMPARE(alert.informativeText,
        QStringLiteral(
            "The app contains a newer service. Updating restarts discovery briefly and keeps your radio configuration."));
    QCOMPARE(alert.buttons, QStringList({ QStringLiteral("Update Service"), QStringLiteral("Later") }));
    QCOMPARE(alert.defaultButton, QStringLiteral("Update Service"));
    QCOMPARE(alert.iconSize, QSize(64, 64)); // the application's icon

    // No bundle copy to compare with: nothing to offer.
    QVERIFY(QFile::remove(window.test.places.resource(QStringLiteral("TarnwickPro"))));
    QVERIFY(!window.offer(QStringLiteral("Later")).shown);
}

// The script's update action restarts only a running service; see its own test.
void UpdateOfferTest::updateKeepsTheServiceAsItWas()
{
    Window window;
    window.install(Installed::Different);
    window.setUp(SetUp::Label);
    QSignalSpy finished(&window.delegate->service(), &ServiceController::serviceActionFinished);
    QVERIFY(window.offer(QStringLiteral("Update Service")).shown);
    QCOMPARE(statusLine(*window.delegate)->text(), QStringLiteral("Updating background service\u2026"));
    QVERIFY(finished.wait(20000));
    QCOMPARE(window.script.calls(), QList<QStringList> { QStringList { QStringLiteral("update") } });
    QCOMPARE(statusLine(*window.delegate)->text(), QStringLiteral("Service updated"));
}

void UpdateOfferTest::updateWhileBusyIsDropped()
{
    Window window;
    window.install(Installed::Different);
    window.setUp(SetUp::Label);
    QVERIFY(window.delegate->gate().tryClose());
    const QString before = statusLine(*window.delegate)->text();
    QVERIFY(window.offer(QStringLiteral("Update Service")).shown);
    QCOMPARE(statusLine(*window.delegate)->text(), before);
    QVERIFY(window.script.calls().isEmpty());
}

QTEST_MAIN(UpdateOfferTest)
#include "test_update_offer.moc"
