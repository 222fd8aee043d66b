/*
 * Paints an arc over a faint full ring and turns it with an endless animation running from 0 to 1.
 * An animation step only schedules a repaint; paintEvent then reads the current value and passes
 * it to paintSpinner, which keeps no state of its own. The animation runs between the show and
 * hide events, so a hidden spinner causes no repaints.
 */
#include "widgets/common/busy_spinner.h"

#include "widgets/common/common_style.h"

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(int diameter, QColor color, QWidget *parent)
    : QProgressBar(parent)
    , _diameter(diameter)
    , _color(std::move(color))
{
    setRange(0, 0);
    setTextVisible(false);
    setAccessibleName(tr("加载中"));
    setFixedSize(_diameter, _diameter);
    _turn = new QVariantAnimation(this);
    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    _turn->setDuration(int(Theme::spinnerTurnDuration.count()));
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize BusySpinner::sizeHint() const
{
    return {_diameter, _diameter};
}

QSize BusySpinner::minimumSizeHint() const
{
    return sizeHint();
}

void BusySpinner::paintSpinner(QPainter &painter, const QRectF &rect, qreal turn, const QColor &color)
{
    // A tenth of the width but at least 2: a width of 36 gives 3.6, a width of 20 gives 2. The pen
    // is centred on its path, so the inset of half a stroke keeps the outer edge inside rect.
    const qreal stroke = std::max(2.0, rect.width() / 10.0);
    const QRectF arc = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QColor track = color;
    track.setAlpha(40);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(arc);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in 1/16 degree, counter-clockwise; the arc turns clockwise.
    const int start = int(-turn * 360.0 * 16.0) + 90 * 16;
    // 90 * 16 is twelve o'clock. At turn 0.25 start is -1440 + 1440 = 0, three o'clock, and the
    // negative span continues 100 degrees clockwise. Turns 0 and 1 give the same picture, so the
    // loop restarts without a jump.
    painter.drawArc(arc, start, -100 * 16);
    painter.restore();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    paintSpinner(painter, square, _turn->currentValue().toReal(), _color);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    _turn->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    _turn->stop();
}
