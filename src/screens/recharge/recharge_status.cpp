/*
 * Turns the numeric status of a recharge record into what is drawn for it. of() picks text,
 * colours and glyph together, and iconPixmap() later works from the stored glyph and colour alone.
 * The number itself is not kept, so a status that needs a new picture needs both a case in of()
 * and a Glyph with its own branch in iconPixmap().
 */
#include "screens/recharge/recharge_status.h"

#include "screens/recharge/recharge_style.h"

#include <QPainter>

RechargeStatus RechargeStatus::of(std::int64_t status)
{
    switch (status) {
    case 3:
        return {QStringLiteral("未完成充值"), Theme::rechargePendingColour, Theme::rechargePendingText, Glyph::Pending};
    case 4:
        return {QStringLiteral("已完成充值"), Theme::rechargeDoneColour, Theme::rechargeDoneText, Glyph::Done};
    case 5:
        return {QStringLiteral("充值失败"), Theme::rechargeFailedColour, Theme::rechargeFailedText, Glyph::Failed};
    case 6:
        return {QStringLiteral("订单超时"), Theme::rechargeGreyColour, Theme::rechargeGreyText, Glyph::TimedOut};
    default:
        return {QStringLiteral("未知状态"), Theme::rechargeGreyColour, Theme::rechargeGreyText, Glyph::Unknown};
    }
}

QPixmap RechargeStatus::iconPixmap(int size, qreal devicePixelRatio) const
{
    const auto plain = [&](Icons::Kind kind) {
        return Icons::icon(kind, colour).pixmap(QSize(size, size), devicePixelRatio);
    };
    switch (glyph) {
    case Glyph::Done:
        return plain(Icons::Kind::CheckCircle);
    case Glyph::Failed:
        return plain(Icons::Kind::ErrorOutline);
    case Glyph::TimedOut:
        return plain(Icons::Kind::Clock);
    case Glyph::Unknown:
        return plain(Icons::Kind::Help);
    case Glyph::Pending:
        break;
    }
    // Three dots in a circle, drawn in the weight of the other outlined icons.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Set before the painter starts, so that drawing is in logical pixels: at size 20 and ratio 2
    // the pixmap has 40 by 40 device pixels but is painted as 20 by 20.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = size / 16.0;
    painter.setPen(QPen(colour, stroke));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so the inset keeps the line inside the pixmap: at size 16
    // the stroke is 1 and the ring's outer edge lies at 0.5 and 15.5.
    const QRectF ring(stroke, stroke, size - 2 * stroke, size - 2 * stroke);
    painter.drawEllipse(ring);
    const qreal dots = size * 0.56;
    Icons::paint(&painter, Icons::Kind::Pending, QRectF((size - dots) / 2, (size - dots) / 2, dots, dots), colour);
    return pixmap;
}
