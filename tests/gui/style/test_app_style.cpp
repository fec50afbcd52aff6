#include "Render.h"
#include "gui/style/AppStyle.h"
#include "gui/widgets/Separator.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>

// What the window draws its own, cheaper way must look as the platform draws it, pixel for pixel:
// each push button's panel, stretched from one narrow drawing, and the separator line.
class AppStyleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppStyle::install(); }
    void buttonsLookAsThePlatformDrawsThem_data();
    void buttonsLookAsThePlatformDrawsThem();
    void separatorIsASunkenFrameLine_data();
    void separatorIsASunkenFrameLine();
};

void AppStyleTest::buttonsLookAsThePlatformDrawsThem_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size"); // empty: the button's own
    QTest::addColumn<QString>("state");

    for (const char *state : { "enabled", "disabled", "focused", "default", "pressed", "flat" }) {
        QTest::addRow("short, %s", state) << "OK" << QSize() << state;
        QTest::addRow("long, %s", state) << "Delete Config" << QSize() << state;
        QTest::addRow("wide and tall, %s", state) << "Add Radio\u2026" << QSize(301, 44) << state;
        QTest::addRow("narrowest, %s", state) << "" << QSize(14, 24) << state;
        QTest::addRow("narrower than stretched, %s", state) << "" << QSize(9, 24) << state;
    }
}

void AppStyleTest::buttonsLookAsThePlatformDrawsThem()
{
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QString, state);
    auto *appStyle = qobject_cast<AppStyle *>(QApplication::style());
    QVERIFY(appStyle);
    std::unique_ptr<QStyle> platform(QStyleFactory::create(appStyle->baseStyle()->name()));
    QVERIFY(platform);

    auto draw = [&](QStyle *style) {
        auto *button = new QPushButton(title);
        if (style)
            button->setStyle(style);
        button->setEnabled(state != QLatin1String("disabled"));
        button->setDefault(state == QLatin1String("default"));
        button->setDown(state == QLatin1String("pressed"));
        button->setFlat(state == QLatin1String("flat"));
        return drawnInWindow(button, size.isEmpty() ? button->sizeHint() : size, [&](QWidget &window) {
            if (state == QLatin1String("focused")) {
                QApplication::setActiveWindow(&window);
                button->setFocus();
            }
        });
    };
    const QImage ours = draw(nullptr);
    const QImage theirs = draw(platform.get());
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY(ours == theirs);
}

void AppStyleTest::separatorIsASunkenFrameLine_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("active");
    for (const QSize size : { QSize(912, 3), QSize(10, 3), QSize(40, 1), QSize(40, 2), QSize(40, 6), QSize(40, 7) })
        for (const bool active : { true, false })
            QTest::addRow("%dx%d, %s", size.width(), size.height(), active ? "active" : "inactive") << size << active;
}

void AppStyleTest::separatorIsASunkenFrameLine()
{
    QFETCH(QSize, size);
    QFETCH(bool, active);
    auto draw = [&](QWidget *line) {
        return drawnInWindow(line, size, [&](QWidget &window) {
            if (active)
                QApplication::setActiveWindow(&window);
        });
    };
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    QCOMPARE(Separator().sizeHint().height(), frame->sizeHint().height());
    QVERIFY(draw(new Separator) == draw(frame));
}

QTEST_MAIN(AppStyleTest)
#include "test_app_style.moc"
