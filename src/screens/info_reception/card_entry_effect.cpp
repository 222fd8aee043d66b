/*
 * Draws a widget during its entry, deriving opacity, scale and vertical shift from one stored
 * progress value. setProgress stores it and asks for a repaint; boundingRectFor and draw then
 * build the same matrix through transformFor, so the announced area covers what is painted.
 */
#include "screens/info_reception/card_entry_effect.h"

#include "screens/info_reception/reception_style.h"
#include "utils/easing.h"

#include <QPainter>

#include <algorithm>

namespace {

// Ease-out-back: passes its place a little and comes back.
QEasingCurve easeOutBack()
{
    return Easing::cubicBezier(0.175, 0.885, 0.32, 1.275);
}

} // namespace

CardEntryEffect::CardEntryEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void CardEntryEffect::setProgress(qreal progress)
{
    progress = std::clamp<qreal>(progress, 0.0, 1.0);
    // The comparison is relative, so against a stored 0 only an exact 0 counts as unchanged.
    if (qFuzzyCompare(progress, _progress))
        return;
    _progress = progress;
    // The painted area moves with the progress; the old and the new one both need repainting.
    updateBoundingRect();
    update();
}

qreal CardEntryEffect::opacity() const
{
    // With a fade end of 0.4, for example, progress 0.2 gives t = 0.5, and from 0.4 on t stays at
    // 1.
    const qreal t = std::min<qreal>(1.0, _progress / Theme::numberCardEntryFadeEnd);
    return Easing::easeOut().valueForProgress(t);
}

qreal CardEntryEffect::scale() const
{
    const qreal start = Theme::numberCardEntryGrowStart;
    if (_progress <= start)
        return Theme::numberCardEntryScaleFrom;
    const qreal t = (_progress - start) / (1.0 - start);
    const qreal grown = Easing::elasticOut(Theme::numberCardEntryElasticPeriod).valueForProgress(t);
    return Theme::numberCardEntryScaleFrom + (1.0 - Theme::numberCardEntryScaleFrom) * grown;
}

qreal CardEntryEffect::offset() const
{
    // The curve rises above 1 before it ends, so the offset turns positive for a while: the card
    // dips below its place, then settles at 0.
    return -Theme::numberCardEntryOffset * (1.0 - easeOutBack().valueForProgress(_progress));
}

QTransform CardEntryEffect::transformFor(const QRectF &rect) const
{
    const QPointF centre = rect.center();
    const qreal s = scale();
    QTransform transform;
    // Qt applies the last call first: the rect is scaled about its centre and then shifted, so the
    // shift is a share of the full height whatever the scale.
    transform.translate(0, offset() * rect.height());
    transform.translate(centre.x(), centre.y());
    transform.scale(s, s);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

QRectF CardEntryEffect::boundingRectFor(const QRectF &sourceRect) const
{
    // The widget's own area too, so that leaving it repaints what lies behind.
    return sourceRect.united(transformFor(sourceRect).mapRect(sourceRect));
}

void CardEntryEffect::draw(QPainter *painter)
{
    if (_progress >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(transformFor(sourceBoundingRect(Qt::LogicalCoordinates)), true);
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}
