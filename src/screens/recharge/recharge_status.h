#pragma once

#include "widgets/common/icons.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <cstdint>

// How a recharge record's status is shown: its text, its colour (icon, tints) and the colour of its
// text on a tint, and its icon.
//   3 "未完成充值" orange, pending   4 "已完成充值" green, check    5 "充值失败" red, error
//   6 "订单超时" grey, clock           anything else "未知状态" grey, question mark
struct RechargeStatus
{
    enum class Glyph { Pending, Done, Failed, TimedOut, Unknown };

    QString text;
    QColor colour;
    QColor textColour;
    Glyph glyph = Glyph::Unknown;

    static RechargeStatus of(std::int64_t status);

    // The status icon (the pending one with its three dots in a circle) in colour, size px square.
    QPixmap iconPixmap(int size, qreal devicePixelRatio) const;
};
