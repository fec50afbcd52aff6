#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "Render.h"
#include "WindowParts.h"
#include "gui/style/AppStyle.h"
#include "gui/style/Styles.h"
#include "platform/Identifiers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QtTest>

// On a dark desktop every text stands out from its own background as the accessibility
// guidelines ask: 4.5:1, and 3:1 for the secondary texts. Measured on the drawn pixels.
class DarkAppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowTextsStandOut_data();
    void windowTextsStandOut();
    void dialogTextsStandOut();
    void textsFollowADesktopThatTurnsDark();
};

namespace {

// As a dark desktop theme hands it to Qt (the colours of Adwaita's dark variant).
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(53, 53, 53), text(238, 238, 236), base(45, 45, 45), disabled(145, 145, 145);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(60, 60, 60));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(60, 60, 60));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(21, 83, 158));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(30, 30, 30));
    palette.setColor(QPalette::Shadow, QColor(20, 20, 20));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// The contrast of the text drawn in the area: the area's most common colour is its background,
// and the pixel that stands out most from it is the text.
double drawnContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > most) {
            most = count.value();
            background = count.key();
        }
    double best = 1;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        best = std::max(best, styles::contrast(QColor(count.key()), QColor(background)));
    return best;
}

struct Text {
    QString name;
    QRect area; // in the window's picture
    double minimum;
};

QRect inWindow(const QWidget *widget, const QRect &rect)
{
    return QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
}

// Every text of the window: its labels, its buttons' titles and the list's two lines per row.
QList<Text> windowTexts(const Configurator &configurator)
{
    const QStringList secondary = { QStringLiteral("Make remote FlexRadios discoverable on your local network."),
        QStringLiteral("MODEL"), QStringLiteral("IP ADDRESS"), QStringLiteral("SERIAL NUMBER"), QStringLiteral("CALLSIGN"),
        QStringLiteral("FIRMWARE"), QStringLiteral("DISCOVERY"), QStringLiteral("\u25CF Disabled"),
        QStringLiteral("\u25CF Stopped") };
    QList<Text> texts;
    for (const QLabel *label : configurator.window()->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const bool isSecondary = secondary.contains(label->text()) || label->objectName() == QStringLiteral("serviceStartup")
            || label->objectName() == QStringLiteral("statusLine");
        texts.append({ label->text(), inWindow(label, label->rect()), isSecondary ? 3.0 : 4.5 });
    }
    for (const QAbstractButton *button : configurator.window()->findChildren<QAbstractButton *>()) {
        QRect area = button->rect().adjusted(4, 4, -4, -4); // the title, not the frame
        if (const auto *box = qobject_cast<const QCheckBox *>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        } else if (qobject_cast<const ServiceButton *>(button)) {
            area = button->rect().adjusted(2, 2, -2, -2); // inside the rounded plate
        }
        texts.append({ button->text(), inWindow(button, area), 4.5 });
    }
    const QListView *list = radioList(configurator);
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0)).adjusted(12, 10, -12, -8);
        const QRect title(cell.topLeft(), QSize(cell.width(), cell.height() / 2));
        const QRect detail(title.bottomLeft() + QPoint(0, 1), QSize(cell.width(), cell.height() - title.height()));
        texts.append({ QStringLiteral("row %1 title").arg(row), inWindow(list->viewport(), title), 4.5 });
        texts.append({ QStringLiteral("row %1 detail").arg(row), inWindow(list->viewport(), detail), 3.0 });
    }
    return texts;
}

} // namespace

void DarkAppearanceTest::initTestCase()
{
    AppStyle::install();
    styles::useControlFont();
    QApplication::setPalette(darkPalette());
}

void DarkAppearanceTest::windowTextsStandOut_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("service running") << true;
    QTest::newRow("service stopped") << false;
}

void DarkAppearanceTest::windowTextsStandOut()
{
    QFETCH(bool, running);
    BuiltWindow built(configText(
        { complete("Shack", "10.8.0.21", "1019-4321-6600-7788"), complete("Portable", "10.8.0.35", "2211-0070-8400-1100") }));
    built.test.serviceManager->setBehaviour(
        running ? built.test.runningUnder(identifiers::serviceLabel()) : built.test.notLoaded());
    Configurator &configurator = built.open();
    QSignalSpy checked(&configurator.service(), &ServiceController::serviceChecked);
    configurator.service().refreshService();
    QVERIFY(checked.wait(20000));
    configurator.window()->show();
    configurator.window()->activateWindow();
    radioList(configurator)->setFocus(); // the selection in the accent colour
    QVERIFY(QTest::qWaitForWindowActive(configurator.window(), 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveRendering(
        configurator.window(), running ? QStringLiteral("dark-main-window-running") : QStringLiteral("dark-main-window"));
    const QImage picture = configurator.window()->grab().toImage();

    const QList<Text> texts = windowTexts(configurator);
    QVERIFY(texts.size() >= 25);
    for (const Text &text : texts) {
        const double ratio = drawnContrast(picture, text.area);
        QVERIFY2(ratio >= text.minimum, qPrintable(QStringLiteral("%1: %2:1").arg(text.name).arg(ratio, 0, 'f', 2)));
    }
}

void DarkAppearanceTest::dialogTextsStandOut()
{
    BuiltWindow built(configText({}));
    Configurator &configurator = built.open();
    QList<Text> texts;
    QImage picture;
    whenModal([&](QWidget *modal) {
        saveRendering(modal, QStringLiteral("dark-dialog"));
        picture = modal->grab().toImage();
        for (const QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts.append({ label->text(), inWindow(label, label->rect()),
                    label->text() == QStringLiteral("This will remove all configured radios immediately.") ? 3.0 : 4.5 });
        for (const QPushButton *button : modal->findChildren<QPushButton *>())
            texts.append({ button->text(), inWindow(button, button->rect().adjusted(4, 4, -4, -4)), 4.5 });
        buttonTitled(modal, QStringLiteral("Cancel"))->click();
    });
    configurator.configuration().deleteConfig();

    QCOMPARE(texts.size(), 5); // title, detail, question, OK, Cancel
    for (const Text &text : texts) {
        const double ratio = drawnContrast(picture, text.area);
        QVERIFY2(ratio >= text.minimum, qPrintable(QStringLiteral("%1: %2:1").arg(text.name).arg(ratio, 0, 'f', 2)));
    }
}

void DarkAppearanceTest::textsFollowADesktopThatTurnsDark()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    BuiltWindow built(configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") }));
    built.test.serviceManager->setBehaviour(built.test.runningUnder(identifiers::serviceLabel()));
    Configurator &configurator = built.open();
    QSignalSpy checked(&configurator.service(), &ServiceController::serviceChecked);
    configurator.service().refreshService();
    QVERIFY(checked.wait(20000));
    configurator.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(configurator.window(), 20000));
    QCOMPARE(statusLine(configurator)->palette().color(QPalette::WindowText), QColor(0, 0, 0, 128));

    QApplication::setPalette(darkPalette()); // the desktop switches while the window is open
    QTRY_COMPARE_WITH_TIMEOUT(configurator.window()->palette().color(QPalette::Window), QColor(53, 53, 53), 20000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveRendering(configurator.window(), QStringLiteral("dark-main-window-after-switch"));
    const QImage picture = configurator.window()->grab().toImage();
    for (const Text &text : windowTexts(configurator)) {
        const double ratio = drawnContrast(picture, text.area);
        QVERIFY2(ratio >= text.minimum, qPrintable(QStringLiteral("%1: %2:1").arg(text.name).arg(ratio, 0, 'f', 2)));
    }
}

QTEST_MAIN(DarkAppearanceTest)
#include "test_dark_appearance.moc"
