#pragma once

#include "utils/style_types.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

// The labels of the pages and dialogs: a text in a given pixel size, weight and colour (the
// palette's WindowText). Their text is always plain text: a text from the server, a file or the
// user is never read as rich text.
class TextLabel
{
public:
    // Label may be a QLabel subclass constructed from a text and a parent (an eliding label, say).
    template <typename Label = QLabel>
    static Label *create(const QString &text, int pixelSize, const QColor &colour, QWidget *parent,
                         QFont::Weight weight = QFont::Normal)
    {
        auto *label = new Label(text, parent);
        style(label, pixelSize, colour, weight);
        return label;
    }
    // The same in textStyle's size, colour and weight.
    template <typename Label = QLabel>
    static Label *create(const QString &text, const TextStyle &textStyle, QWidget *parent)
    {
        return create<Label>(text, textStyle.px, textStyle.colour, parent, textStyle.weight);
    }
    // The same, its text wrapped over as many lines as it needs.
    static QLabel *wrapped(const QString &text, int pixelSize, const QColor &colour, QWidget *parent,
                           QFont::Weight weight = QFont::Normal);
    static QLabel *wrapped(const QString &text, const TextStyle &textStyle, QWidget *parent);
    // A label in a font of the caller's.
    static QLabel *create(const QString &text, const QFont &font, const QColor &colour, QWidget *parent);

    // Gives label the look: the pixel size and weight on its own font, the colour, plain text.
    static void style(QLabel *label, int pixelSize, const QColor &colour, QFont::Weight weight = QFont::Normal);
    // The same in font.
    static void style(QLabel *label, const QFont &font, const QColor &colour);

    // Lets label narrow below its text's width: a text wider than the room it is given (a code or
    // an order number from the server, say) is cut at the label's edge instead of widening the
    // window. The whole text stays selectable and readable to assistive technology.
    static void fitWithin(QLabel *label);

    // Sets text as widget's tooltip, shown as the characters it is: a tooltip reads text that looks
    // like markup as rich text.
    static void setToolTip(QWidget *widget, const QString &text);
};
