#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>

// The shapes of the style values: a group of sizes and colours that describe one thing and travel
// together to the control that draws it. The values themselves live in Theme (theme.h for the
// roles, a style header beside each feature for its own).

// A text's look: its pixel size, colour and weight.
struct TextStyle
{
    int px = 14;
    QColor colour{};
    QFont::Weight weight = QFont::Normal;

    // The same text in another weight, for the one line that stands out.
    TextStyle withWeight(QFont::Weight other) const { return {px, colour, other}; }
};

// An in-window dialog's panel and the column laid out in it.
struct DialogStyle
{
    int width = 0;       // the panel's fixed width; 0 for its preferred width
    int radius = 0;      // the panel's corners
    int padding = 0;     // inside the panel, on every side
    int spacing = 0;     // between the parts of the column: title, body, buttons
    int lineSpacing = 0; // between the lines of a body
    TextStyle title{};
    TextStyle text{}; // running text
    int titleIconPx = 0;
    int titleIconSpacing = 0; // an icon before the title, to the title
    int buttonSpacing = 0;

    DialogStyle withWidth(int other) const
    {
        DialogStyle style = *this;
        style.width = other;
        return style;
    }
    QMargins margins() const { return {padding, padding, padding, padding}; }
};

// A rounded panel or box holding a part of a page or dialog.
struct PanelStyle
{
    QColor fill{};
    QColor border{}; // a 1 px line around it; invalid for none
    int radius = 0;
    int padding = 0; // around its content, on every side

    QMargins margins() const { return {padding, padding, padding, padding}; }
};

// A slim vertical scroll bar: no arrows, a transparent groove and a rounded handle.
struct ScrollBarStyle
{
    int width = 0;
    int margin = 0; // around the handle, inside the bar's width
    QColor handle{};
    QColor hover{}; // the handle under the pointer
    int minimumHandle = 0;

    // A handle rounded at its ends: half its breadth.
    int handleRadius() const { return (width - 2 * margin) / 2; }
};
