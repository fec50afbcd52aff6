#include "app/AppDelegate.h"
#include "app/DialogLayout.h"
#include "app/Styles.h"
#include "Modal.h"
#include "Render.h"
#include "TestPlaces.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <optional>

namespace {

struct Form {
    QString title;
    QString detail;
    QString question;
    bool cancel = false;
    bool input = false;
};

const QString longDetail = QStringLiteral(
    "The radio at 10.8.0.21 did not answer within the time allowed. Check that the VPN is connected, "
    "that the radio is switched on and that no firewall between this computer and the radio blocks "
    "the discovery port, then try again.");

Form form(const QString &name)
{
    if (name == QLatin1String("message"))
        return {QStringLiteral("Could not read the radio"), QStringLiteral("No radio answered at 10.8.0.21."), {}, false, false};
    if (name == QLatin1String("title only"))
        return {QStringLiteral("The configuration file is not valid."), {}, {}, false, false};
    if (name == QLatin1String("all empty"))
        return {};
    if (name == QLatin1String("long detail"))
        return {QStringLiteral("Could not read the radio"), longDetail, {}, false, false};
    if (name == QLatin1String("confirmation"))
        return {QStringLiteral("Delete the configuration?"), QStringLiteral("Every radio is removed from the list."),
                QStringLiteral("Are you sure?"), true, false};
    if (name == QLatin1String("prompt"))
        return {QStringLiteral("Add Radio"), QStringLiteral("Enter the radio\u2019s IPv4 address."), {}, true, true};
    qFatal("no form %s", qPrintable(name));
}

struct SeenLabel {
    QString text;
    QRect frame;
    QFont font;
    QColor colour;
    int neededHeight; // what the label needs to show all of its text at its width
};

// What the open panel showed, taken from inside its modal loop.
struct Seen {
    bool opened = false;
    QSize size;
    QPoint position;
    QRect icon;
    QImage iconImage;
    QList<SeenLabel> labels;
    std::optional<QRect> input;
    std::optional<QRect> ok;
    std::optional<QRect> cancel;
    bool inputFocused = false;
    bool openAfterKey = false;
};

// Keys go to the active window's focus widget, so wait until the panel has become active.
bool active(QWidget *modal)
{
    return QTest::qWaitForWindowActive(modal, 20000);
}

Seen look(QWidget *modal)
{
    Seen seen;
    seen.opened = active(modal);
    seen.size = modal->size();
    seen.position = modal->pos();
    for (QLabel *label : modal->findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("dialogIcon")) {
            seen.icon = label->geometry();
            seen.iconImage = label->pixmap().toImage();
            continue;
        }
        seen.labels.append({label->text(), label->geometry(), label->font(), label->palette().color(QPalette::WindowText),
                            label->heightForWidth(label->width())});
    }
    std::sort(seen.labels.begin(), seen.labels.end(),
              [](const SeenLabel &a, const SeenLabel &b) { return a.frame.top() < b.frame.top(); });
    if (auto *field = modal->findChild<QLineEdit *>()) {
        seen.input = field->geometry();
        // The panel's own focus widget: the one that has the keyboard as soon as the panel is
        // active, whether or not the window system has delivered the activation yet.
        seen.inputFocused = modal->focusWidget() == field;
    }
    for (QPushButton *button : modal->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("OK"))
            seen.ok = button->geometry();
        else if (button->text() == QLatin1String("Cancel"))
            seen.cancel = button->geometry();
    }
    return seen;
}

// Ends a panel that is still open, so that a failing check cannot leave the test hanging in it.
void endIfOpen(QWidget *modal)
{
    if (modal->isVisible())
        buttonTitled(modal, QStringLiteral("OK"))->click();
}

struct Launched {
    TestPlaces test;
    AppDelegate delegate{test.places};
    Launched()
    {
        delegate.applicationDidFinishLaunching();
        if (!QTest::qWaitForWindowExposed(delegate.window, 20000))
            qFatal("the main window was not shown");
    }
    ~Launched()
    {
        if (delegate.checkingService)
            QSignalSpy(&delegate, &AppDelegate::serviceChecked).wait(20000);
    }
};

bool run(AppDelegate &delegate, const Form &form, QLineEdit *field)
{
    return delegate.dialog(form.title, form.detail, form.question, form.cancel, form.input ? field : nullptr);
}

} // namespace

class DialogTest : public QObject {
    Q_OBJECT
private slots:
    void formsAreLaidOutAsComputed_data();
    void formsAreLaidOutAsComputed();
    void keysAnswerTheDialog_data();
    void keysAnswerTheDialog();
    void buttonsGiveTheResult_data();
    void buttonsGiveTheResult();
    void promptFocusesTheFieldAndKeepsItsText();
    void panelIsCentredOverTheMainWindow();
    void iconIsTheFilesPictureScaledDown();
    void missingIconLeavesTheAreaEmpty();
    void rendersTheForms_data();
    void rendersTheForms();
};

void DialogTest::formsAreLaidOutAsComputed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts"); // the labels shown, top to bottom
    QTest::addColumn<int>("okX");
    QTest::addColumn<int>("minimumDetailLines");

    const Form message = form("message"), confirmation = form("confirmation"), prompt = form("prompt");
    QTest::newRow("message") << "message" << QStringList{message.title, message.detail} << 186 << 1;
    QTest::newRow("title only") << "title only" << QStringList{form("title only").title} << 186 << 0;
    QTest::newRow("all empty") << "all empty" << QStringList{} << 186 << 0;
    QTest::newRow("long detail") << "long detail" << QStringList{message.title, longDetail} << 186 << 3;
    QTest::newRow("confirmation") << "confirmation"
                                  << QStringList{confirmation.title, confirmation.detail, confirmation.question} << 138 << 1;
    QTest::newRow("prompt") << "prompt" << QStringList{prompt.title, prompt.detail} << 138 << 1;
}

void DialogTest::formsAreLaidOutAsComputed()
{
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(int, okX);
    QFETCH(int, minimumDetailLines);
    const Form shown = form(name);

    Launched app;
    QLineEdit field;
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        buttonTitled(modal, QStringLiteral("OK"))->click();
    });
    QVERIFY(run(app.delegate, shown, &field));
    QVERIFY(seen.opened);

    // H: 156, and every stacked item's height with 12 after it.
    QStringList seenTexts;
    int H = 156;
    for (const SeenLabel &label : std::as_const(seen.labels)) {
        seenTexts.append(label.text);
        H += label.frame.height() + 12;
    }
    if (shown.input)
        H += 26 + 12;
    QCOMPARE(seenTexts, texts);
    QCOMPARE(seen.size, QSize(460, H));
    QCOMPARE(DialogLayout::compute(shown.title, shown.detail, shown.question, shown.cancel, shown.input).height, H);

    QCOMPARE(seen.icon, QRect(198, 24, 64, 64));

    // Stacked from 104 down (24 margin, 64 icon, 16 gap), 12 apart, each wide enough and tall enough for its text.
    int top = 104;
    for (const SeenLabel &label : std::as_const(seen.labels)) {
        QCOMPARE(label.frame.topLeft(), QPoint(32, top));
        QCOMPARE(label.frame.width(), 396);
        QVERIFY2(label.neededHeight <= label.frame.height(),
                 qPrintable(QStringLiteral("%1 needs %2, has %3").arg(label.text).arg(label.neededHeight).arg(label.frame.height())));
        const bool detail = !shown.detail.isEmpty() && label.text == shown.detail;
        QCOMPARE(label.font.pixelSize(), detail ? 12 : 15);
        QCOMPARE(label.font.weight(), detail ? QFont::Normal : QFont::DemiBold);
        QCOMPARE(label.colour, detail ? styles::secondaryLabelColor() : styles::labelColor());
        if (detail) {
            const int lines = (label.frame.height() - 10) / QFontMetrics(label.font).lineSpacing();
            QVERIFY2(lines >= minimumDetailLines, qPrintable(QString::number(lines)));
        }
        top = label.frame.bottom() + 1 + 12;
    }
    QCOMPARE(seen.input.has_value(), shown.input);
    if (seen.input)
        QCOMPARE(*seen.input, QRect(48, top, 364, 26));

    QCOMPARE(seen.ok, std::optional<QRect>(QRect(okX, H - 52, 88, 32)));
    QCOMPARE(seen.cancel, shown.cancel ? std::optional<QRect>(QRect(234, H - 52, 88, 32)) : std::nullopt);
}

void DialogTest::keysAnswerTheDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("result");

    for (const char *name : {"message", "title only", "all empty", "confirmation", "prompt"})
        QTest::addRow("%s, Return", name) << name << int(Qt::Key_Return) << true << true;
    QTest::newRow("prompt, keypad Enter") << "prompt" << int(Qt::Key_Enter) << true << true;
    QTest::newRow("confirmation, Escape") << "confirmation" << int(Qt::Key_Escape) << true << false;
    QTest::newRow("prompt, Escape") << "prompt" << int(Qt::Key_Escape) << true << false;
    // Without Cancel, Escape does nothing: the panel stays open until OK.
    QTest::newRow("message, Escape") << "message" << int(Qt::Key_Escape) << false << true;
    QTest::newRow("all empty, Escape") << "all empty" << int(Qt::Key_Escape) << false << true;
}

void DialogTest::keysAnswerTheDialog()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(bool, result);

    Launched app;
    QLineEdit field;
    Seen seen;
    whenModal([&seen, key](QWidget *modal) {
        seen.opened = active(modal);
        QTest::keyClick(modal->windowHandle(), Qt::Key(key)); // through the window, as a real key press comes
        seen.openAfterKey = modal->isVisible();
        endIfOpen(modal);
    });
    QCOMPARE(run(app.delegate, form(name), &field), result);
    QVERIFY(seen.opened);
    QCOMPARE(!seen.openAfterKey, closes);
}

void DialogTest::buttonsGiveTheResult_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("result");
    for (const char *name : {"confirmation", "prompt"}) {
        QTest::addRow("%s, OK", name) << name << "OK" << true;
        QTest::addRow("%s, Cancel", name) << name << "Cancel" << false;
    }
    QTest::newRow("message, OK") << "message" << "OK" << true;
}

void DialogTest::buttonsGiveTheResult()
{
    QFETCH(QString, name);
    QFETCH(QString, button);
    QFETCH(bool, result);

    Launched app;
    QLineEdit field;
    button == QLatin1String("OK") ? pressOk() : pressCancel();
    QCOMPARE(run(app.delegate, form(name), &field), result);
    QVERIFY(!QApplication::activeModalWidget());
    // The alert is the message form and answers the same way.
    if (name == QLatin1String("message")) {
        pressOk();
        app.delegate.alert(QStringLiteral("Saved."));
        QCOMPARE(lastDialogTexts(), QStringList{QStringLiteral("Saved.")});
    }
}

void DialogTest::promptFocusesTheFieldAndKeepsItsText()
{
    Launched app;
    QWidget owner;
    auto *field = new QLineEdit(&owner);
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        for (const char character : {'1', '0', '.', '8', '.', '0', '.', '2', '1'})
            QTest::keyClick(modal->windowHandle(), character);
        QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
        endIfOpen(modal);
    });
    QVERIFY(app.delegate.dialog(QStringLiteral("Add Radio"), QStringLiteral("Enter the address."), {}, true, field));
    QVERIFY(seen.inputFocused);
    QCOMPARE(field->text(), QStringLiteral("10.8.0.21"));
    QCOMPARE(field->parentWidget(), &owner); // still the caller's
}

void DialogTest::panelIsCentredOverTheMainWindow()
{
    Launched app;
    app.delegate.window->move(137, 61);
    QTRY_COMPARE_WITH_TIMEOUT(app.delegate.window->pos(), QPoint(137, 61), 20000);
    const QRect frame = app.delegate.window->frameGeometry();
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        seen.position = modal->frameGeometry().topLeft();
        endIfOpen(modal);
    });
    app.delegate.alert(QStringLiteral("Saved."));
    QVERIFY(seen.opened);
    // The panel's origin is the window's centre less half the content size, to within the half
    // point that whole-point placement allows.
    const QPointF offset = QPointF(seen.position) - (QRectF(frame).center() - QPointF(230, seen.size.height() / 2.0));
    QVERIFY2(std::abs(offset.x()) <= 0.5 && std::abs(offset.y()) <= 0.5,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

void DialogTest::iconIsTheFilesPictureScaledDown()
{
    Launched app;
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        endIfOpen(modal);
    });
    app.delegate.alert(QStringLiteral("Saved."));
    QCOMPARE(seen.iconImage.size(), QSize(64, 64));

    // The file holds the picture at several sizes; the shown one comes from one at least 64 wide.
    QImageReader reader(app.test.places.resource(QStringLiteral("TarnwickPro.icns")));
    QImage large;
    for (int index = 0; index < reader.imageCount() && large.isNull(); ++index) {
        reader.jumpToImage(index);
        const QImage image = reader.read();
        if (image.width() >= 64)
            large = image;
    }
    QVERIFY(!large.isNull());
    const QImage expected = large.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(seen.iconImage.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

void DialogTest::missingIconLeavesTheAreaEmpty()
{
    Launched app;
    QVERIFY(QFile::remove(app.test.places.resource(QStringLiteral("TarnwickPro.icns"))));
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        endIfOpen(modal);
    });
    QVERIFY(app.delegate.dialog(QStringLiteral("Saved.")));
    QVERIFY(seen.iconImage.isNull());
    QCOMPARE(seen.icon, QRect(198, 24, 64, 64));
    QCOMPARE(seen.size.height(), 156 + seen.labels.value(0).frame.height() + 12);
}

void DialogTest::rendersTheForms_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("message") << "message";
    QTest::newRow("confirmation") << "confirmation";
    QTest::newRow("prompt") << "prompt";
    QTest::newRow("long detail") << "long detail";
}

void DialogTest::rendersTheForms()
{
    QFETCH(QString, name);
    Launched app;
    QLineEdit field(QStringLiteral("10.8.0.21"));
    bool rendered = false;
    whenModal([&rendered, name](QWidget *modal) {
        saveRendering(modal, QStringLiteral("dialog-") + QString(name).replace(QLatin1Char(' '), QLatin1Char('-')));
        rendered = true;
        endIfOpen(modal);
    });
    QVERIFY(run(app.delegate, form(name), &field));
    QVERIFY(rendered);
}

QTEST_MAIN(DialogTest)
#include "test_dialog.moc"
