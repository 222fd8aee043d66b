#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <vector>

// Paints a transition over its parent: an optional fill, pictures of widgets at given positions and
// opacities, and an optional veil on top. It covers the parent and lets the pointer through to the
// widgets below, which stay where the pictures show them.
//
// Transitions are painted this way rather than with QGraphicsOpacityEffect because Qt leaves the
// background under a translucent widget's opaque descendants (scroll areas, filled pages) unpainted,
// which shows as black or stale pixels while the widget fades.
class TransitionOverlay : public QWidget
{
    Q_OBJECT

public:
    struct Layer
    {
        QPixmap picture;
        QPoint position;
        qreal opacity = 1.0;
    };

    explicit TransitionOverlay(QWidget *parent);

    // Painted first; an opaque fill hides what lies below the overlay. Invalid: none.
    void setFill(const QColor &fill);
    void setLayers(std::vector<Layer> layers);
    // Painted last, over everything (its alpha is how much it hides).
    void setVeil(const QColor &veil);

    // A picture of widget as it is now, at its place in its parent.
    static Layer capture(QWidget *widget, qreal opacity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill;
    QColor _veil;
    std::vector<Layer> _layers;
};
