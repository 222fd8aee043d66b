/*
 * Builds a label in each way TextLabel offers and holds all of them to the same result. Each data
 * row names a way, a weight and whether the text wraps; the test makes the label in a switch and
 * then runs one shared block of checks on parent, text, format, font and colour. A new way needs
 * an enum value, a row and a case.
 */
#include "widgets/common/elided_label.h"
#include "widgets/common/text_label.h"

#include <QTest>

#include <memory>

namespace {

enum class Way { Create, Wrapped, InAFont, Subclass, Styled };

} // namespace

// Lets the enum travel through the QVariant behind addColumn and QFETCH. It specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Way)

// The one way labels are made: size, weight and colour as asked, and never rich text.
class TestTextLabel : public QObject
{
    Q_OBJECT

private slots:
    void labelsTakeTheirLookAndShowPlainText_data();
    void labelsTakeTheirLookAndShowPlainText();
};

void TestTextLabel::labelsTakeTheirLookAndShowPlainText_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("wraps");
    QTest::newRow("create") << Way::Create << int(QFont::Normal) << false;
    QTest::newRow("create, bold") << Way::Create << int(QFont::Bold) << false;
    QTest::newRow("wrapped, demibold") << Way::Wrapped << int(QFont::DemiBold) << true;
    QTest::newRow("in a font") << Way::InAFont << int(QFont::Medium) << false;
    QTest::newRow("an eliding label") << Way::Subclass << int(QFont::DemiBold) << false;
    QTest::newRow("a label made elsewhere") << Way::Styled << int(QFont::Bold) << false;
}

void TestTextLabel::labelsTakeTheirLookAndShowPlainText()
{
    QFETCH(Way, way);
    QFETCH(int, weight);
    QFETCH(bool, wraps);
    // A server text that looks like markup.
    const QString text = QStringLiteral("<b>星聊</b> <img src=\"x\">");
    const QColor colour(0x12, 0x34, 0x56);
    const auto fontWeight = QFont::Weight(weight);
    // Owns the label and deletes it at the end of the row.
    QWidget parent;
    QLabel *label = nullptr;
    switch (way) {
    case Way::Create:
        label = TextLabel::create(text, 17, colour, &parent, fontWeight);
        break;
    case Way::Wrapped:
        label = TextLabel::wrapped(text, 17, colour, &parent, fontWeight);
        break;
    case Way::InAFont: {
        QFont font = parent.font();
        font.setPixelSize(17);
        font.setWeight(fontWeight);
        // Neither size nor weight, so it only arrives if the font is taken over whole.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        label = TextLabel::create(text, font, colour, &parent);
        QCOMPARE(label->font().letterSpacing(), 1.5);
        break;
    }
    case Way::Subclass:
        label = TextLabel::create<ElidedLabel>(text, 17, colour, &parent, fontWeight);
        QVERIFY(qobject_cast<ElidedLabel *>(label));
        break;
    case Way::Styled:
        // A plain QLabel guesses the format and would show this text as markup until style() sets
        // it to plain.
        label = new QLabel(text, &parent);
        TextLabel::style(label, 17, colour, fontWeight);
        break;
    }
    QCOMPARE(label->parentWidget(), &parent);
    // The eliding label too has to return the full text, not a shortened one.
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->font().pixelSize(), 17);
    QCOMPARE(label->font().weight(), fontWeight);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(label->wordWrap(), wraps);
}

QTEST_MAIN(TestTextLabel)
#include "tst_text_label.moc"
