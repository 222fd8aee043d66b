#include "widgets/common/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

namespace {

constexpr qreal kGrid = 24.0;

QPainterPath stroked(const QPainterPath &path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

QPainterPath line(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath circle(QPointF center, qreal radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

QPainterPath eyePath()
{
    QPainterPath outline(QPointF(1, 12));
    outline.cubicTo(3.8, 7.2, 7.6, 4.5, 12, 4.5);
    outline.cubicTo(16.4, 4.5, 20.2, 7.2, 23, 12);
    outline.cubicTo(20.2, 16.8, 16.4, 19.5, 12, 19.5);
    outline.cubicTo(7.6, 19.5, 3.8, 16.8, 1, 12);
    outline.closeSubpath();
    // The outline, a ring cut out of it and the pupil inside the ring.
    return outline.subtracted(circle({12, 12}, 4.6)).united(circle({12, 12}, 2.6));
}

QPainterPath iconPath(Icons::Kind kind)
{
    switch (kind) {
    case Icons::Kind::Person: {
        QPainterPath body(QPointF(4, 20));
        body.lineTo(4, 18);
        body.cubicTo(4, 15.3, 9.3, 14, 12, 14);
        body.cubicTo(14.7, 14, 20, 15.3, 20, 18);
        body.lineTo(20, 20);
        body.closeSubpath();
        return body.united(circle({12, 8}, 4));
    }
    case Icons::Kind::Lock: {
        QPainterPath shackle(QPointF(8, 10.5));
        shackle.lineTo(8, 7.5);
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        QPainterPath body;
        body.addRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        QPainterPath keyhole = circle({12, 15.5}, 1.6);
        return body.subtracted(keyhole).united(stroked(shackle, 2, Qt::FlatCap));
    }
    case Icons::Kind::Shield: {
        QPainterPath shield(QPointF(12, 2));
        shield.lineTo(20, 5);
        shield.lineTo(20, 11);
        shield.cubicTo(20, 16.2, 16.6, 20.6, 12, 22);
        shield.cubicTo(7.4, 20.6, 4, 16.2, 4, 11);
        shield.lineTo(4, 5);
        shield.closeSubpath();
        QPainterPath tick(QPointF(8.5, 12));
        tick.lineTo(11, 14.5);
        tick.lineTo(15.5, 9.5);
        return shield.subtracted(stroked(tick, 1.8));
    }
    case Icons::Kind::Eye:
        return eyePath();
    case Icons::Kind::EyeOff: {
        const QPainterPath strike = line({3.5, 3.5}, {20.5, 20.5});
        return eyePath().subtracted(stroked(strike, 4.2)).united(stroked(strike, 2));
    }
    case Icons::Kind::Message: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2.5, 3, 19, 14), 3.5, 3.5);
        QPainterPath tail(QPointF(6.5, 16));
        tail.lineTo(6.5, 21.5);
        tail.lineTo(12, 16);
        tail.closeSubpath();
        QPainterPath dots = circle({7.5, 10}, 1.4).united(circle({12, 10}, 1.4)).united(circle({16.5, 10}, 1.4));
        return bubble.united(tail).subtracted(dots);
    }
    case Icons::Kind::Close:
        return stroked(line({6, 6}, {18, 18}), 2).united(stroked(line({18, 6}, {6, 18}), 2));
    case Icons::Kind::Refresh: {
        QPainterPath arc;
        arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
        arc.arcTo(QRectF(5, 5, 14, 14), 60, 290);
        QPainterPath head(QPointF(13.2, 2.4));
        head.lineTo(19.6, 5.6);
        head.lineTo(14.2, 10.2);
        head.closeSubpath();
        return stroked(arc, 2, Qt::FlatCap).united(head);
    }
    case Icons::Kind::BrokenImage: {
        QPainterPath upper(QPointF(3, 3));
        upper.lineTo(21, 3);
        upper.lineTo(21, 11);
        upper.lineTo(17.5, 14.5);
        upper.lineTo(13.5, 10.5);
        upper.lineTo(9.5, 14.5);
        upper.lineTo(5.5, 10.5);
        upper.lineTo(3, 13);
        upper.closeSubpath();
        QPainterPath lower(QPointF(3, 21));
        lower.lineTo(3, 17.5);
        lower.lineTo(5.5, 15);
        lower.lineTo(9.5, 19);
        lower.lineTo(13.5, 15);
        lower.lineTo(17.5, 19);
        lower.lineTo(21, 15.5);
        lower.lineTo(21, 21);
        lower.closeSubpath();
        return stroked(upper, 1.8).united(stroked(lower, 1.8));
    }
    case Icons::Kind::Error: {
        QPainterPath mark;
        mark.addRoundedRect(QRectF(10.9, 6.5, 2.2, 7.5), 1.1, 1.1);
        return circle({12, 12}, 10).subtracted(mark.united(circle({12, 17}, 1.3)));
    }
    case Icons::Kind::Check: {
        QPainterPath tick(QPointF(4.5, 12.5));
        tick.lineTo(9.5, 17.5);
        tick.lineTo(19.5, 6.5);
        return stroked(tick, 2.4);
    }
    case Icons::Kind::Heart: {
        QPainterPath heart(QPointF(12, 21));
        heart.cubicTo(5, 15.5, 2, 12.5, 2, 8.5);
        heart.cubicTo(2, 5.4, 4.4, 3, 7.5, 3);
        heart.cubicTo(9.3, 3, 11, 3.9, 12, 5.3);
        heart.cubicTo(13, 3.9, 14.7, 3, 16.5, 3);
        heart.cubicTo(19.6, 3, 22, 5.4, 22, 8.5);
        heart.cubicTo(22, 12.5, 19, 15.5, 12, 21);
        heart.closeSubpath();
        return heart;
    }
    }
    return {};
}

// Draws the icon at whatever size and device pixel ratio it is asked for.
class PainterIconEngine : public QIconEngine
{
public:
    PainterIconEngine(Icons::Kind kind, const QColor &color)
        : _kind(kind)
        , _color(color)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = _color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        Icons::paint(painter, _kind, QRectF(rect), color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new PainterIconEngine(_kind, _color); }
    QString key() const override { return QStringLiteral("VelmoraPainterIcon"); }

private:
    Icons::Kind _kind;
    QColor _color;
};

} // namespace

void Icons::paint(QPainter *painter, Kind kind, const QRectF &rect, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter->scale(side / kGrid, side / kGrid);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    QPainterPath path = iconPath(kind);
    path.setFillRule(Qt::WindingFill);
    painter->drawPath(path);
    painter->restore();
}

QIcon Icons::icon(Kind kind, const QColor &color)
{
    return QIcon(new PainterIconEngine(kind, color));
}
