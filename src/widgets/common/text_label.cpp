/*
 * Creates and styles QLabels. The wrapped and create variants all end in the style overload that
 * takes a QFont, which is the one place where the text format, font and colour are set.
 */
#include "widgets/common/text_label.h"

#include <QTextDocument>

QLabel *TextLabel::wrapped(const QString &text, int pixelSize, const QColor &colour, QWidget *parent,
                           QFont::Weight weight)
{
    QLabel *label = create(text, pixelSize, colour, parent, weight);
    label->setWordWrap(true);
    return label;
}

QLabel *TextLabel::wrapped(const QString &text, const TextStyle &textStyle, QWidget *parent)
{
    return wrapped(text, textStyle.px, textStyle.colour, parent, textStyle.weight);
}

QLabel *TextLabel::create(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    style(label, font, colour);
    return label;
}

void TextLabel::style(QLabel *label, int pixelSize, const QColor &colour, QFont::Weight weight)
{
    // Starting from the label's own font keeps its family and other attributes; only size and
    // weight change.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    style(label, font, colour);
}

void TextLabel::style(QLabel *label, const QFont &font, const QColor &colour)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Changes a copy of the label's palette so that its other colours survive.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void TextLabel::fitWithin(QLabel *label)
{
    // A minimum of its own replaces the text's width as the label's minimum in every layout.
    label->setMinimumWidth(1);
}

void TextLabel::setToolTip(QWidget *widget, const QString &text)
{
    // Text such as "<b>x</b>" is escaped so that its tags show literally; other text is passed
    // unchanged.
    widget->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text);
}
