/*
 * Paints a checkable button for one fixed amount. The caption is shortened, while the accessible
 * name and amount() keep the larger figure readable. Checking follows QAbstractButton, so a click
 * toggles the button by itself first; the owner then settles the state through setSelected().
 */
#include "screens/recharge/quick_amount_button.h"

#include "screens/recharge/recharge_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/keyboard_focus.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QuickAmountButton::QuickAmountButton(double amount, QWidget *parent)
    : QAbstractButton(parent)
    , _amount(amount)
{
    setText(caption(amount));
    // Read out as the full amount ("¥1000", not "¥1k").
    setAccessibleName(QStringLiteral("¥") + QString::number(std::trunc(amount), 'f', 0));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    // Makes Qt repaint on entering and leaving, as the fill and the border depend on underMouse().
    setAttribute(Qt::WA_Hover);
    setFixedHeight(Theme::rechargeQuickHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont captionFont = font();
    captionFont.setPixelSize(Theme::rechargeQuickPx);
    captionFont.setWeight(QFont::DemiBold);
    setFont(captionFont);
}

// Cuts off and never rounds up: 999.9 gives "¥999" and 1500 gives "¥1k". Amounts that differ only
// below the thousand therefore share a caption.
QString QuickAmountButton::caption(double amount)
{
    if (amount >= 1000)
        return QStringLiteral("¥%1k").arg(static_cast<long long>(std::trunc(amount / 1000)));
    return QStringLiteral("¥%1").arg(static_cast<long long>(std::trunc(amount)));
}

// Emits toggled when the state changes, as a click does. An owner that listens to toggled has to
// tell its own calls from the user's.
void QuickAmountButton::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

QSize QuickAmountButton::sizeHint() const
{
    // Leaves 12 px on each side of the centred caption.
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, Theme::rechargeQuickHeight);
}

QSize QuickAmountButton::minimumSizeHint() const
{
    return sizeHint();
}

void QuickAmountButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const qreal borderWidth = selected ? 2.0 : 1.0;
    // A stroke lies half on each side of its path. Moving the path in by half the width, 1 px when
    // selected and 0.5 px otherwise, keeps the border inside the widget.
    const QRectF area = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(area, Theme::rechargeQuickRadius, Theme::rechargeQuickRadius);

    // The first match wins: a selected button keeps its fill while it is pressed or hovered.
    QColor fill = Theme::surface;
    if (selected)
        fill = Colors::over(Colors::withAlpha(Theme::brand, Theme::rechargeQuickSelectedTint), Theme::surface);
    else if (isDown())
        fill = Colors::over(Colors::withAlpha(Theme::brand, Theme::tintStrong), Theme::surface);
    else if (underMouse())
        fill = Colors::over(Colors::withAlpha(Theme::brand, Theme::tintSubtle / 2), Theme::surface);
    painter.fillPath(shape, fill);
    const QColor border = selected      ? Theme::rechargeQuickSelectedBorder
                          : underMouse() ? Theme::rechargeQuickHoverBorder
                                         : Theme::rechargeQuickBorder;
    painter.strokePath(shape, QPen(border, borderWidth));
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::rechargeQuickRadius);

    painter.setPen(selected ? Theme::rechargeQuickSelectedText : Theme::rechargeQuickText);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
