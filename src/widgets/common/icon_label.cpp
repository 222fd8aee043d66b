/*
 * Builds fixed-size square labels; the icon overload renders a pixmap and hands it to the pixmap
 * overload.
 */
#include "widgets/common/icon_label.h"

#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

QLabel *IconLabel::create(Icons::Kind kind, const QColor &colour, int size, QWidget *parent)
{
    // Asking for the display's ratio keeps the icon sharp: size 16 at ratio 2 needs 32 device
    // pixels.
    const qreal ratio = parent ? parent->devicePixelRatioF() : qGuiApp->devicePixelRatio();
    return create(Icons::icon(kind, colour).pixmap(QSize(size, size), ratio), size, parent);
}

QLabel *IconLabel::create(const QPixmap &pixmap, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
