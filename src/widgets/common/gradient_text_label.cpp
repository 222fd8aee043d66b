/*
 * Draws a label's text as a filled outline path, so that a gradient spanning exactly the text's
 * width can colour it.
 */
#include "widgets/common/gradient_text_label.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientTextLabel::GradientTextLabel(const QString &text, QColor from, QColor to, QWidget *parent)
    : QLabel(text, parent)
    , _from(from)
    , _to(to)
{}

void GradientTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(text());
    qreal x = 0;
    // Without either flag x stays 0, the left edge.
    if (alignment() & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x = this->width() - width;
    // addText takes the baseline, not the top: with height 40, line height 20 and ascent 16, y is
    // 10 + 16 = 26.
    const qreal y = (height() - metrics.height()) / 2 + metrics.ascent();
    QPainterPath path;
    path.addText(QPointF(x, y), font(), text());
    QLinearGradient gradient(QPointF(x, 0), QPointF(x + width, 0));
    gradient.setColorAt(0, _from);
    gradient.setColorAt(1, _to);
    painter.fillPath(path, gradient);
}
