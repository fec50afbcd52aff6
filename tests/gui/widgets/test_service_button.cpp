#include "Render.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ServiceButton.h"

#include <QImage>
#include <QtTest>

namespace {

QColor over(const QColor &background, const QColor &colour, double alpha)
{
    const auto mix = [alpha](int below, int above) { return int(std::lround(below * (1 - alpha) + above * alpha)); };
    return QColor(
        mix(background.red(), colour.red()), mix(background.green(), colour.green()), mix(background.blue(), colour.blue()));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The pixel of the title area closest to the colour: a title drawn in it reaches it in its strokes.
QColor closestIn(const QImage &image, const QRect &area, const QColor &colour)
{
    QColor best;
    int bestDistance = INT_MAX;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                + std::abs(pixel.blue() - colour.blue());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = pixel;
            }
        }
    return best;
}

QImage picture(ServiceButton &button)
{
    return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class ServiceButtonTest : public QObject {
    Q_OBJECT
private slots:
    void drawsPlateAndTitleInTheStateColour_data();
    void drawsPlateAndTitleInTheStateColour();
    void wideTitleIsCentredAndCut();
};

void ServiceButtonTest::drawsPlateAndTitleInTheStateColour_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("stopped, enabled") << false << true << QColor(255, 59, 48);
    QTest::newRow("stopped, disabled") << false << false << QColor(255, 59, 48);
    QTest::newRow("running, enabled") << true << true << QColor(40, 205, 65);
    QTest::newRow("running, disabled") << true << false << QColor(40, 205, 65);
}

void ServiceButtonTest::drawsPlateAndTitleInTheStateColour()
{
    QFETCH(bool, active);
    QFETCH(bool, enabled);
    QFETCH(QColor, colour);

    ServiceButton button(active ? QStringLiteral("Enabled") : QStringLiteral("Enable"));
    button.setFixedSize(100, 30);
    button.setActive(active);
    button.setEnabled(enabled);
    const QImage image = picture(button);
    saveRendering(&button,
        QStringLiteral("service-button-%1-%2")
            .arg(active ? QStringLiteral("running") : QStringLiteral("stopped"),
                enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));

    // The plate: the colour at 0.13 over the background, inside the inset and clear of the corners and title.
    const QColor background = button.palette().color(QPalette::Window);
    const QColor plate = over(background, colour, 0.13);
    for (const QPoint point : { QPoint(10, 3), QPoint(50, 2), QPoint(89, 26), QPoint(3, 15), QPoint(96, 15) })
        QVERIFY2(near(image.pixelColor(point), plate, 2),
            qPrintable(QStringLiteral("plate at %1,%2 is %3, not %4")
                           .arg(point.x())
                           .arg(point.y())
                           .arg(image.pixelColor(point).name(), plate.name())));
    // Outside the 1-point inset only the background shows.
    QVERIFY(near(image.pixelColor(50, 0), background, 2));
    QVERIFY(near(image.pixelColor(0, 15), background, 2));

    // The title: its strokes reach the full colour.
    const QColor title = closestIn(image, QRect(20, 8, 60, 14), colour);
    QVERIFY2(near(title, colour, 24), qPrintable(title.name() + QStringLiteral(" is not ") + colour.name()));

    // A disabled button looks exactly like an enabled one.
    button.setEnabled(!enabled);
    QCOMPARE(picture(button), image);
}

void ServiceButtonTest::wideTitleIsCentredAndCut()
{
    // A title wider than the button keeps its centre on the button's centre: the narrow button
    // shows exactly the middle of what a wide one shows.
    const QString title = QStringLiteral("Starting the service again");
    ServiceButton narrow(title);
    narrow.setFixedSize(100, 30);
    ServiceButton wide(title);
    wide.setFixedSize(400, 30);
    const QImage cut = picture(narrow);
    const QImage whole = picture(wide);
    // A glyph's edge may be rasterised a shade differently at another offset; a title moved by
    // even one pixel differs at hundreds of stroke pixels.
    const auto differing = [&](int shift) {
        int count = 0;
        for (int y = 8; y < 22; ++y)
            for (int x = 2; x < 98; ++x)
                count += near(cut.pixelColor(x, y), whole.pixelColor(x + shift, y), 40) ? 0 : 1;
        return count;
    };
    QVERIFY2(differing(150) <= 8, qPrintable(QString::number(differing(150))));
    // and the title does run to both edges, rather than stopping short of them
    QVERIFY(near(closestIn(cut, QRect(2, 8, 6, 14), QColor(255, 59, 48)), QColor(255, 59, 48), 60));
    QVERIFY(near(closestIn(cut, QRect(92, 8, 6, 14), QColor(255, 59, 48)), QColor(255, 59, 48), 60));
}

QTEST_MAIN(ServiceButtonTest)
#include "test_service_button.moc"
