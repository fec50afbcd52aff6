#include "Modal.h"
#include "Render.h"
#include "TestPlaces.h"
#include "WindowParts.h"
#include "gui/dialog/DialogLayout.h"
#include "gui/style/Styles.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Form {
    QString title;
    QString detail;
    QString question;
    bool cancel = false;
    bool input = false;
};

const QString longDetail
    = QStringLiteral("The radio at 10.8.0.21 did not answer within the time allowed. Check that the VPN is connected, "
                     "that the radio is switched on and that no firewall between this computer and the radio blocks "
                     "the discovery port, then try again.");

Form form(const QString &name)
{
    if (name == QLatin1String("message"))
        return { QStringLiteral("Could not read the radio"), QStringLiteral("No radio answered at 10.8.0.21."), {}, false,
            false };
    if (name == QLatin1String("title only"))
        return { QStringLiteral("The configuration file is not valid."), {}, {}, false, false };
    if (name == QLatin1String("all empty"))
        return {};
    if (name == QLatin1String("long detail"))
        return { QStringLiteral("Could not read the radio"), longDetail, {}, false, false };
    if (name == QLatin1String("confirmation"))
        return { QStringLiteral("Delete the configuration?"), QStringLiteral("Every radio is removed from the list."),
            QStringLiteral("Are you sure?"), true, false };
    if (name == QLatin1String("prompt"))
        return { QStringLiteral("Add Radio"), QStringLiteral("Enter the radio\u2019s IPv4 address."), {}, true, true };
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
        seen.labels.append({ label->text(), label->geometry(), label->font(), label->palette().color(QPalette::WindowText),
            label->heightForWidth(label->width()) });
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
    Configurator delegate { test.places };
    Launched()
    {
        delegate.launch();
        if (!QTest::qWaitForWindowExposed(delegate.window(), 20000))
            qFatal("the main window was not shown");
    }
    ~Launched()
    {
        if (delegate.service().isChecking())
            QSignalSpy(&delegate.service(), &ServiceController::serviceChecked).wait(20000);
    }
};

bool run(Configurator &delegate, const Form &form, QLineEdit *field)
{
    return delegate.dialogs().ask(form.title, form.detail, form.question, form.cancel, form.input ? field : nullptr);
}

} // namespace

class DialogTest : public QObject {
    Q_OBJECT
private slots:
    void startUpLoadsNoImagePluginNorUpdateLibrary(); // first, before any other test could load one
    void formsAreLaidOutAsStated_data();
    void formsAreLaidOutAsStated();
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
    void outsideTextsAreShownAsWrittenAndFit_data();
    void outsideTextsAreShownAsWrittenAndFit();
};

namespace {

// What start-up must not load: image plugins, and the update framework with the network, TLS
// and archive libraries that only an update check needs.
const QByteArrayList notAtStart { "/imageformats/", "libTarnwickUpdates", "libQt6Network", "libcrypto", "libssl", "libarchive" };

QByteArrayList loadedOf(const QByteArrayList &names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { "/proc/self/maps is unreadable" };
    const QByteArray mapped = maps.readAll();
    QByteArrayList loaded;
    for (const QByteArray &name : names)
        if (mapped.contains(name))
            loaded << name;
    return loaded;
}

} // namespace

void DialogTest::startUpLoadsNoImagePluginNorUpdateLibrary()
{
    // Neither for the window's first paint (its menu bar asks the style for an icon) nor for the
    // dialog's icon, read from the icon file's PNG entries.
    QCOMPARE(loadedOf(notAtStart), QByteArrayList());
    Launched app;
    QVERIFY(QTest::qWaitForWindowExposed(app.delegate.window(), 20000));
    app.delegate.window()->grab();
    QCOMPARE(loadedOf(notAtStart), QByteArrayList());
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        endIfOpen(modal);
    });
    app.delegate.dialogs().alert(QStringLiteral("Saved."));
    QCOMPARE(seen.iconImage.size(), QSize(64, 64));
    QCOMPARE(loadedOf(notAtStart), QByteArrayList());
}

void DialogTest::formsAreLaidOutAsStated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts"); // the labels shown, top to bottom
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<QRect>>("frames");
    QTest::addColumn<std::optional<QRect>>("input");
    QTest::addColumn<QRect>("ok");
    QTest::addColumn<std::optional<QRect>>("cancel");

    // With the fonts the set-up installs: a title takes 28 points, a detail line 24 and four lines 66.
    const Form message = form("message"), confirmation = form("confirmation"), prompt = form("prompt");
    const QRect title(32, 104, 396, 28);
    const QRect detail(32, 144, 396, 24);
    QTest::newRow("message") << "message" << QStringList { message.title, message.detail } << 232
                             << QList<QRect> { title, detail } << std::optional<QRect>() << QRect(186, 180, 88, 32)
                             << std::optional<QRect>();
    QTest::newRow("title only") << "title only" << QStringList { form("title only").title } << 196 << QList<QRect> { title }
                                << std::optional<QRect>() << QRect(186, 144, 88, 32) << std::optional<QRect>();
    QTest::newRow("all empty") << "all empty" << QStringList {} << 156 << QList<QRect> {} << std::optional<QRect>()
                               << QRect(186, 104, 88, 32) << std::optional<QRect>();
    QTest::newRow("long detail") << "long detail" << QStringList { message.title, longDetail } << 274
                                 << QList<QRect> { title, QRect(32, 144, 396, 66) } << std::optional<QRect>()
                                 << QRect(186, 222, 88, 32) << std::optional<QRect>();
    QTest::newRow("confirmation") << "confirmation"
                                  << QStringList { confirmation.title, confirmation.detail, confirmation.question } << 272
                                  << QList<QRect> { title, detail, QRect(32, 180, 396, 28) } << std::optional<QRect>()
                                  << QRect(138, 220, 88, 32) << std::optional<QRect>(QRect(234, 220, 88, 32));
    QTest::newRow("prompt") << "prompt" << QStringList { prompt.title, prompt.detail } << 270 << QList<QRect> { title, detail }
                            << std::optional<QRect>(QRect(48, 180, 364, 26)) << QRect(138, 218, 88, 32)
                            << std::optional<QRect>(QRect(234, 218, 88, 32));
}

void DialogTest::formsAreLaidOutAsStated()
{
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(int, height);
    QFETCH(QList<QRect>, frames);
    QFETCH(std::optional<QRect>, input);
    QFETCH(QRect, ok);
    QFETCH(std::optional<QRect>, cancel);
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

    QCOMPARE(seen.size, QSize(460, height));
    QCOMPARE(seen.icon, QRect(198, 24, 64, 64));
    QStringList seenTexts;
    QList<QRect> seenFrames;
    for (const SeenLabel &label : std::as_const(seen.labels)) {
        seenTexts.append(label.text);
        seenFrames.append(label.frame);
        QVERIFY2(label.neededHeight <= label.frame.height(),
            qPrintable(QStringLiteral("%1 needs %2, has %3").arg(label.text).arg(label.neededHeight).arg(label.frame.height())));
        const bool detail = !shown.detail.isEmpty() && label.text == shown.detail;
        QCOMPARE(label.font.pixelSize(), detail ? 12 : 15);
        QCOMPARE(label.font.weight(), detail ? QFont::Normal : QFont::DemiBold);
        QCOMPARE(label.colour, detail ? QColor(0, 0, 0, 128) : QColor(0, 0, 0, 217)); // the light appearance's label colours
    }
    QCOMPARE(seenTexts, texts);
    QCOMPARE(seenFrames, frames);
    QCOMPARE(seen.input, input);
    QCOMPARE(seen.ok, std::optional<QRect>(ok));
    QCOMPARE(seen.cancel, cancel);
}

void DialogTest::keysAnswerTheDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("result");

    for (const char *name : { "message", "title only", "all empty", "confirmation", "prompt" })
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
    for (const char *name : { "confirmation", "prompt" }) {
        QTest::addRow("%s, OK", name) << name << "OK" << true;
        QTest::addRow("%s, Cancel", name) << name << "Cancel" << false;
    }
    QTest::newRow("message, OK") << "message"
                                 << "OK" << true;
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
        app.delegate.dialogs().alert(QStringLiteral("Saved."));
        QCOMPARE(lastDialogTexts(), QStringList { QStringLiteral("Saved.") });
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
        for (const char character : { '1', '0', '.', '8', '.', '0', '.', '2', '1' })
            QTest::keyClick(modal->windowHandle(), character);
        QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
        endIfOpen(modal);
    });
    QVERIFY(app.delegate.dialogs().ask(QStringLiteral("Add Radio"), QStringLiteral("Enter the address."), {}, true, field));
    QVERIFY(seen.inputFocused);
    QCOMPARE(field->text(), QStringLiteral("10.8.0.21"));
    QCOMPARE(field->parentWidget(), &owner); // still the caller's
}

void DialogTest::panelIsCentredOverTheMainWindow()
{
    Launched app;
    app.delegate.window()->move(137, 61);
    QTRY_COMPARE_WITH_TIMEOUT(app.delegate.window()->pos(), QPoint(137, 61), 20000);
    const QRect frame = app.delegate.window()->frameGeometry();
    Seen seen;
    whenModal([&seen](QWidget *modal) {
        seen = look(modal);
        seen.position = modal->frameGeometry().topLeft();
        endIfOpen(modal);
    });
    app.delegate.dialogs().alert(QStringLiteral("Saved."));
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
    app.delegate.dialogs().alert(QStringLiteral("Saved."));
    QCOMPARE(seen.iconImage.size(), QSize(64, 64));

    // The file holds the picture at several sizes; the shown one is its 64-point rendering, not a
    // larger one scaled down nor a smaller one blown up.
    const QImage expected(QStringLiteral(TARNWICK_TEST_ICON_PNGS "/icon_64.png"));
    QCOMPARE(expected.size(), QSize(64, 64));
    QCOMPARE(seen.iconImage.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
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
    QVERIFY(app.delegate.dialogs().ask(QStringLiteral("Saved.")));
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

namespace {

// What a label puts on the screen: its text as written, or what Qt makes of it as rich text.
QString shownText(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Where the label's picture holds ink: its first and last columns, and how many lines of it.
struct Ink {
    int first = 0;
    int last = 0;
    int lines = 0;
};

Ink inkOf(QWidget *label)
{
    const QImage image = label->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    Ink ink { image.width(), -1, 0 };
    bool previousRowInked = false;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                inked = true;
                ink.first = std::min(ink.first, x);
                ink.last = std::max(ink.last, x);
            }
        ink.lines += inked && !previousRowInked;
        previousRowInked = inked;
    }
    return ink;
}

// The fewest lines that can show all of the text within 388 points.
int fewestLines(const QString &text, const QFont &font)
{
    int lines = 0;
    for (const QString &part : text.split(QLatin1Char('\n')))
        lines += std::max(1, int(std::ceil(QFontMetricsF(font).horizontalAdvance(part) / 388)));
    return lines;
}

} // namespace

void DialogTest::outsideTextsAreShownAsWrittenAndFit_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("scrolls");

    const QString markup = QStringLiteral("said: <b>busy</b> &amp; <font color=white>hidden</font>");
    QStringList lines;
    for (int line = 1; line <= 400; ++line)
        lines.append(QStringLiteral("line %1 of what the service executable printed").arg(line));
    QTest::newRow("markup") << markup << markup << markup << false;
    QTest::newRow("unbroken run") << QStringLiteral("Could not read the radio") << QStringLiteral("0123456789abcdef").repeated(24)
                                  << QString() << false;
    QTest::newRow("unbroken run after words")
        << QStringLiteral("Could not read the radio") << QStringLiteral("Output: ") + QStringLiteral("x").repeated(300)
        << QString() << false;
    QTest::newRow("very long detail") << QStringLiteral("Could not read the radio") << lines.join(QLatin1Char('\n')) << QString()
                                      << true;
}

void DialogTest::outsideTextsAreShownAsWrittenAndFit()
{
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, question);
    QFETCH(bool, scrolls);

    Launched app;
    struct Text {
        QString shown;
        QRect frame; // in the panel
        int needed; // the height the text needs at its width
        Ink ink;
        int width;
        int fewestLines;
    };
    QList<Text> texts;
    QSize size;
    std::optional<QRect> area;
    int scrollRange = 0;
    whenModal([&](QWidget *modal) {
        size = modal->size();
        for (QLabel *label : modal->findChildren<QLabel *>())
            if (label->objectName() != QLatin1String("dialogIcon"))
                texts.append({ shownText(label), QRect(label->mapTo(modal, QPoint(0, 0)), label->size()),
                    label->heightForWidth(label->width()), inkOf(label), label->width(),
                    fewestLines(label->text(), label->font()) });
        std::sort(texts.begin(), texts.end(), [](const Text &a, const Text &b) { return a.frame.top() < b.frame.top(); });
        if (auto *scrolling = modal->findChild<QScrollArea *>()) {
            area = scrolling->geometry();
            scrollRange = scrolling->verticalScrollBar()->maximum();
            scrolling->verticalScrollBar()->setValue(scrollRange / 2);
        }
        saveRendering(modal,
            QStringLiteral("dialog-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        endIfOpen(modal);
    });
    QVERIFY(app.delegate.dialogs().ask(title, detail, question));

    QStringList shown;
    for (const Text &text : std::as_const(texts)) {
        shown.append(text.shown);
        QVERIFY2(text.needed <= text.frame.height() || scrolls, qPrintable(text.shown.left(40)));
        // Nothing is cut off at the edges: the ink stays inside the 4-point margins, on as many
        // lines as the text needs at least.
        QVERIFY2(text.ink.first >= 2 && text.ink.last <= text.width - 3 && text.ink.lines >= text.fewestLines,
            qPrintable(QStringLiteral("ink from %1 to %2 of %3 on %4 lines, for %5")
                           .arg(text.ink.first)
                           .arg(text.ink.last)
                           .arg(text.width)
                           .arg(text.ink.lines)
                           .arg(text.fewestLines)));
    }
    QStringList written { title, detail, question };
    written.removeAll(QString());
    QCOMPARE(shown, written);
    QCOMPARE(area.has_value(), scrolls);
    if (scrolls) {
        // The panel grew to the 1000-point measure and no further; the rest scrolls inside the label's area.
        const int titleHeight = DialogLayout::labelHeight(title, 15, true);
        QCOMPARE(*area, QRect(32, 104 + titleHeight + 12, 396, 1000 + 10));
        QCOMPARE(size.height(), 156 + titleHeight + 12 + 1010 + 12);
        QVERIFY(scrollRange > 0);
        QCOMPARE(texts.last().frame.height(), texts.last().needed); // laid out whole inside the area
    }
}

QTEST_MAIN(DialogTest)
#include "test_dialog.moc"
