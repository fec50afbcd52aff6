#include "Render.h"
#include "TestPlaces.h"
#include "WindowParts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

namespace {

const QString markup = QStringLiteral("said: <b>busy</b> &amp; <font color=white>hidden</font>");

// What a label puts on the screen: its text as written, or what Qt makes of it as rich text.
QString shownText(const QLabel *label)
{
    const bool rich
        = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The tool tip as shown when the pointer rests on the widget.
QString shownToolTip(QWidget *widget)
{
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &hover);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
            return shownText(static_cast<QLabel *>(top));
    return {};
}

QByteArray quoted(const QString &text)
{
    return '"' + text.toUtf8().replace('"', "\\\"") + '"';
}

// A launched window showing one radio whose name and model are the given texts.
struct Launched {
    TestPlaces test;
    std::unique_ptr<Configurator> delegate;

    Launched(const QString &name, const QString &model)
    {
        test.writeConfig(R"({"radios": [{"name": )" + quoted(name) + R"(, "model": )" + quoted(model)
            + R"(, "ipAddress": "10.8.0.21", "serialNumber": "1019-4321-6600-7788", "enabled": true}]})");
        delegate = std::make_unique<Configurator>(test.places);
        delegate->launch();
        if (!QTest::qWaitForWindowExposed(delegate->window(), 20000))
            qFatal("the main window was not shown");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    ~Launched()
    {
        if (delegate->service().isChecking())
            QSignalSpy(&delegate->service(), &ServiceController::serviceChecked).wait(20000);
    }
};

} // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT
private slots:
    void markupIsShownAsWritten();
    void longValuesEndInAnEllipsis_data();
    void longValuesEndInAnEllipsis();
};

void OutsideTextTest::markupIsShownAsWritten()
{
    Launched app(markup, markup);
    Configurator &d = *app.delegate;
    statusLine(d)->setText(markup);
    statusLine(d)->setToolTip(markup);
    serviceState(d)->setText(markup);
    serviceStartup(d)->setText(markup);

    const QList<std::pair<const char *, QLabel *>> labels
        = { { "heading", detailTitle(d) }, { "model", detailValues(d).value(QStringLiteral("model")) },
              { "status", statusLine(d) }, { "service state", serviceState(d) }, { "login startup", serviceStartup(d) } };
    for (const auto &[name, label] : labels) {
        // Shown as written, or as much of it as fits before the "…".
        const QString shown = shownText(label);
        const QString written = shown.endsWith(QChar(0x2026)) ? markup.left(shown.size() - 1) + QChar(0x2026) : markup;
        QVERIFY2(shown == written && shown.size() > 20, qPrintable(QStringLiteral("%1 shows \"%2\"").arg(name, shown)));
    }
    QCOMPARE(shownToolTip(statusLine(d)), markup);
    QCOMPARE(shownToolTip(detailTitle(d)), markup); // cut at 19 points, so the whole name is its tip
    saveRendering(d.window(), QStringLiteral("main-window-markup"));
}

void OutsideTextTest::longValuesEndInAnEllipsis_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("words")
        << QStringLiteral("FLEX-6600M Signature Series with the optional front panel and the remote head ").repeated(3);
    QTest::newRow("one unbroken run") << QStringLiteral("W").repeated(200);
    QTest::newRow("markup") << markup.repeated(4);
}

void OutsideTextTest::longValuesEndInAnEllipsis()
{
    QFETCH(QString, value);
    Launched app(value, value);
    Configurator &d = *app.delegate;

    for (ElidingLabel *label : { detailTitle(d), detailValues(d).value(QStringLiteral("model")) }) {
        const QString shown = label->text();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(value.startsWith(shown.chopped(1)));
        QVERIFY(QFontMetricsF(label->font()).horizontalAdvance(shown) <= label->contentsRect().width());
        QCOMPARE(label->toolTip(), value);
        QCOMPARE(shownToolTip(label), value);
    }
    // A value that fits is shown whole, with no tip.
    ElidingLabel *serial = detailValues(d).value(QStringLiteral("serialNumber"));
    QCOMPARE(serial->text(), QStringLiteral("1019-4321-6600-7788"));
    QVERIFY(serial->toolTip().isEmpty());

    // A wider window shows more of the value; the window itself never widened for it.
    QCOMPARE(d.window()->centralWidget()->width(), 960);
    ElidingLabel *model = detailValues(d).value(QStringLiteral("model"));
    const qsizetype before = model->text().size();
    d.window()->resize(1400, d.window()->height());
    QTRY_VERIFY_WITH_TIMEOUT(model->text().size() > before, 20000);
    QVERIFY(model->text().endsWith(QChar(0x2026)));
    d.window()->resize(960, d.window()->height());
    QTRY_COMPARE_WITH_TIMEOUT(model->text().size(), before, 20000);
    saveRendering(d.window(),
        QStringLiteral("main-window-long-values-")
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
}

QTEST_MAIN(OutsideTextTest)
#include "test_outside_text.moc"
