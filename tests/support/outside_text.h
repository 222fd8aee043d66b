#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

// Texts from outside (an SMS, a server message, a file name) that a rich-text reading would
// restyle, hide, blow up or reorder, and the checks that they reach the user as the characters
// they are.
namespace OutsideText {

struct Row
{
    const char *name;
    QString text;
    // Far wider than any window.
    bool longLine = false;
};

// One hostile text each: markup with an image tag, a comment, entities, a link, a very long line
// without spaces, right-to-left marks.
QList<Row> rows();

// What a reader sees of label: its characters, as a rich-text reading would render them when
// the label reads rich text.
QString readable(const QLabel *label);

// What a reader sees of widget's tooltip.
QString readableToolTip(const QWidget *widget);

// The visible label under root whose readable text contains text, or which is cut with "…" and
// holds text whole in its tooltip and accessible name; nullptr when there is none.
QLabel *labelShowing(QWidget *root, const QString &text);

// What assistive technology reads of widget: its accessible name and description, one after the
// other.
QString accessibleText(QWidget *widget);

} // namespace OutsideText
