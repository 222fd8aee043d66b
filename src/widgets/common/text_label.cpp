#include "widgets/common/text_label.h"

#include <QLabel>

QLabel *TextLabel::create(const QString &text, int pixelSize, const QColor &colour, QWidget *parent,
                          QFont::Weight weight)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
