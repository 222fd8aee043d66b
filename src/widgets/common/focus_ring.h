#pragma once

#include <QColor>
#include <QRectF>
#include <Qt>

class QPainter;

// The ring a painted control draws while it has keyboard focus. Controls show it only for focus
// that came from the keyboard (Tab, Shift+Tab, a shortcut), not for a click.
namespace FocusRing {

// True for the focus reasons that mean the user is working with the keyboard.
bool isKeyboardReason(Qt::FocusReason reason);

// A rounded ring just inside rect (its stroke stays within rect), in color.
void paint(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
// The brand-coloured ring.
void paint(QPainter &painter, const QRectF &rect, qreal radius);

// A round ring just inside rect.
void paintEllipse(QPainter &painter, const QRectF &rect, const QColor &color);

} // namespace FocusRing
