#include "Render.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/PlainLabel.h"

#include <QTextDocument>
#include <QtTest>

// The window's labels measure their text once and keep the size; it must be the size QLabel
// itself would give, whatever the text, font and margins, and follow every change of them.
class PlainLabelTest : public QObject {
    Q_OBJECT
private slots:
    void sizesAreQLabelsOwn_data();
    void sizesAreQLabelsOwn();
    void sizesFollowChanges();
    void drawsAsQLabelDraws_data();
    void drawsAsQLabelDraws();
    void valueLabelBuildsNoDocumentUntilUsed();
};

namespace {

void compareWithQLabel(PlainLabel &label)
{
    QLabel reference;
    reference.setTextFormat(Qt::PlainText);
    reference.setText(label.text());
    reference.setFont(label.font());
    reference.setContentsMargins(label.contentsMargins());
    reference.setMinimumSize(label.minimumSize());
    reference.setAlignment(label.alignment());
    reference.setWordWrap(label.wordWrap());
    QCOMPARE(label.sizeHint(), reference.sizeHint());
    QCOMPARE(label.minimumSizeHint(), reference.minimumSizeHint());
}

} // namespace

void PlainLabelTest::sizesAreQLabelsOwn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<bool>("wrap");

    const QString longLine = QStringLiteral("FLEX-6600 ").repeated(300); // far beyond 2000 pixels
    QTest::newRow("title") << "Radios" << 26 << int(QFont::Bold) << QMargins() << false;
    QTest::newRow("caption") << "SERIAL NUMBER" << 10 << int(QFont::DemiBold) << QMargins() << false;
    QTest::newRow("empty") << "" << 13 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("tab") << "a\tb" << 13 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("two lines") << "one\ntwo, longer" << 11 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("right to left") << "\u05e8\u05d3\u05d9\u05d5 FLEX" << 13 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("CJK and emoji") << "\u7121\u7dda\u6a5f \U0001F4FB" << 19 << int(QFont::DemiBold) << QMargins() << false;
    QTest::newRow("very long") << longLine << 13 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("spaces around") << "  FLEX 6600  " << 13 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("only spaces") << "   " << 11 << int(QFont::Normal) << QMargins() << false;
    QTest::newRow("margins") << "Ready" << 11 << int(QFont::Normal) << QMargins(3, 1, 7, 2) << false;
    QTest::newRow("wrapping, left to QLabel") << longLine << 13 << int(QFont::Normal) << QMargins() << true;
}

void PlainLabelTest::sizesAreQLabelsOwn()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(int, weight);
    QFETCH(QMargins, margins);
    QFETCH(bool, wrap);
    PlainLabel label;
    label.setText(text);
    label.setFont(styles::systemFont(size, QFont::Weight(weight)));
    label.setContentsMargins(margins);
    label.setWordWrap(wrap);
    compareWithQLabel(label);
}

void PlainLabelTest::sizesFollowChanges()
{
    PlainLabel label;
    label.setText(QStringLiteral("Checking service\u2026"));
    label.setFont(styles::systemFont(13, QFont::DemiBold));
    compareWithQLabel(label); // measured and kept

    label.setText(QStringLiteral("\u25cf Running, and a longer text than before"));
    compareWithQLabel(label);
    label.setFont(styles::systemFont(26, QFont::Bold));
    compareWithQLabel(label);
    label.setContentsMargins(4, 4, 4, 4);
    compareWithQLabel(label);
    label.setMinimumSize(900, 80);
    compareWithQLabel(label);
}

void PlainLabelTest::valueLabelBuildsNoDocumentUntilUsed()
{
    // Selecting needs a text document; building one for each value at start cost more than the value.
    ElidingLabel value(QStringLiteral("1019-4321-6600-7788"));
    value.setSelectable(true);
    value.ensurePolished(); // where QLabel builds the document of a label that can take the focus
    QCOMPARE(value.findChildren<QTextDocument *>().size(), 0);
    QCOMPARE(value.focusPolicy(), Qt::StrongFocus);

    value.selectAll();
    QCOMPARE(value.selectedText(), QStringLiteral("1019-4321-6600-7788"));
}

void PlainLabelTest::drawsAsQLabelDraws_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QSize>("box"); // empty: the label's own size
    QTest::addColumn<bool>("enabled");

    const int usual = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int top = int(Qt::AlignLeft | Qt::AlignTop);
    const int centred = int(Qt::AlignCenter);
    const int bottom = int(Qt::AlignLeft | Qt::AlignBottom);
    const QString subtitle = QStringLiteral("Make remote FlexRadios discoverable on your local network.");
    QTest::newRow("title") << "Radios" << 26 << int(QFont::Bold) << usual << QSize() << true;
    QTest::newRow("subtitle, centred in a wide box") << subtitle << 13 << int(QFont::Normal) << centred << QSize(701, 41) << true;
    QTest::newRow("caption, disabled") << "SERIAL NUMBER" << 10 << int(QFont::DemiBold) << usual << QSize() << false;
    QTest::newRow("value at the top of a tall box")
        << "1019-4321-6600-7788" << 13 << int(QFont::Normal) << top << QSize(300, 57) << true;
    QTest::newRow("at the bottom") << "● Running" << 13 << int(QFont::DemiBold) << bottom << QSize(200, 40) << true;
    QTest::newRow("cut by a narrow box") << subtitle << 13 << int(QFont::Normal) << usual << QSize(120, 20) << true;
    QTest::newRow("centred and cut") << subtitle << 13 << int(QFont::Normal) << centred << QSize(121, 11) << true;
    QTest::newRow("spaces around") << "  FLEX 6600  " << 19 << int(QFont::DemiBold) << centred << QSize(250, 30) << true;
    QTest::newRow("CJK and emoji, by fallback fonts") << "無線機 📻 —" << 13 << int(QFont::Normal) << usual << QSize() << true;
    QTest::newRow("right to left, drawn by QLabel") << "רדיו FLEX" << 13 << int(QFont::Normal) << usual << QSize(200, 30) << true;
    QTest::newRow("two lines, drawn by QLabel") << "one\ntwo" << 11 << int(QFont::Normal) << centred << QSize(100, 60) << true;
}

void PlainLabelTest::drawsAsQLabelDraws()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(int, weight);
    QFETCH(int, alignment);
    QFETCH(QSize, box);
    QFETCH(bool, enabled);
    auto draw = [&](QLabel *label) {
        label->setText(text);
        label->setFont(styles::systemFont(size, QFont::Weight(weight)));
        label->setAlignment(Qt::Alignment(alignment));
        label->setEnabled(enabled);
        return drawnInWindow(label, box.isEmpty() ? label->sizeHint() : box);
    };
    auto *reference = new QLabel;
    reference->setTextFormat(Qt::PlainText);
    const QImage theirs = draw(reference);
    const QImage ours = draw(new PlainLabel);
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY(ours == theirs);
}

QTEST_MAIN(PlainLabelTest)
#include "test_plain_label.moc"
