#include "app/ElidingLabel.h"
#include "app/PlainLabel.h"
#include "app/Styles.h"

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

QTEST_MAIN(PlainLabelTest)
#include "test_plain_label.moc"
