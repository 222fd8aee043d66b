/*
 * Keeps a fill, a list of pictures and a veil, and paints them in that order over the parent. Each
 * setter stores its part and schedules a repaint; an event filter on the parent keeps the overlay
 * at the parent's size.
 */
#include "widgets/common/transition_overlay.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

TransitionOverlay::TransitionOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transitionOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The parent must not be null: it is used here and on the next line.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // Hidden explicitly, so showing the parent does not show the overlay too.
    hide();
}

void TransitionOverlay::setFill(const QColor &fill)
{
    _fill = fill;
    // Nothing below needs painting while an opaque fill covers it.
    setAttribute(Qt::WA_OpaquePaintEvent, _fill.isValid() && _fill.alpha() == 255);
    update();
}

void TransitionOverlay::setLayers(std::vector<Layer> layers)
{
    _layers = std::move(layers);
    update();
}

void TransitionOverlay::setVeil(const QColor &veil)
{
    _veil = veil;
    update();
}

TransitionOverlay::Layer TransitionOverlay::capture(QWidget *widget, qreal opacity)
{
    // The position is relative to widget's parent, so it fits an overlay on that same parent.
    return Layer{widget->grab(), widget->pos(), opacity};
}

bool TransitionOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TransitionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_fill.isValid())
        painter.fillRect(rect(), _fill);
    for (const Layer &layer : _layers) {
        if (layer.opacity <= 0.0 || layer.picture.isNull())
            continue;
        painter.setOpacity(std::min<qreal>(layer.opacity, 1.0));
        painter.drawPixmap(layer.position, layer.picture);
    }
    // Without this reset the veil would be drawn at the last painted layer's opacity.
    painter.setOpacity(1.0);
    if (_veil.isValid() && _veil.alpha() > 0)
        painter.fillRect(rect(), _veil);
}
