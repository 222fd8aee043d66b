/*
 * Paints a check box by hand: a small square in the middle of a larger widget that takes the
 * clicks. State, toggling and signals stay with QCheckBox, and paintEvent reads the state afresh
 * at each repaint.
 */
#include "screens/joined_connections/selection_check_box.h"

#include "screens/joined_connections/joined_connections_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"

#include <QPainter>
#include <QPainterPath>

SelectionCheckBox::SelectionCheckBox(const QString &accessibleName, QWidget *parent)
    : QCheckBox(parent)
{
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    // Has Qt repaint when the pointer enters or leaves, which the hover colours in paintEvent
    // depend on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SelectionCheckBox::sizeHint() const
{
    return QSize(Theme::joinedCheckHitSize, Theme::joinedCheckHitSize);
}

QSize SelectionCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

// QCheckBox goes by the click area of the style, which knows nothing of the square painted here,
// so the whole widget is made to count.
bool SelectionCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void SelectionCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = Theme::joinedCheckSize;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const Qt::CheckState state = checkState();
    const bool marked = state != Qt::Unchecked;
    const bool hovered = underMouse() && isEnabled();

    QPainterPath shape;
    if (marked) {
        shape.addRoundedRect(box, Theme::joinedCheckRadius, Theme::joinedCheckRadius);
        painter.fillPath(shape, isEnabled() ? (hovered ? Theme::brandStrong : Theme::brand) : Theme::textMuted);
    } else {
        // Half the 1.5 pen width on each side: the stroke then ends on the edge of box, and empty
        // and marked squares look equally large.
        const QRectF inner = box.adjusted(0.75, 0.75, -0.75, -0.75);
        shape.addRoundedRect(inner, Theme::joinedCheckRadius, Theme::joinedCheckRadius);
        painter.fillPath(shape, Theme::surface);
        painter.strokePath(shape, QPen(hovered ? Theme::brand : Theme::joinedCheckBorder, 1.5));
    }

    if (state == Qt::Checked) {
        Icons::paint(&painter, Icons::Kind::Check, box.adjusted(2, 2, -2, -2), Theme::onBrand);
    } else if (state == Qt::PartiallyChecked) {
        QPen dash(Theme::onBrand, 2.0, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(dash);
        // The round caps add 1 px at each end, so the dash stops 3.5 px from the edges.
        const qreal y = box.center().y();
        painter.drawLine(QPointF(box.left() + 4.5, y), QPointF(box.right() - 4.5, y));
    }

    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::radiusSmall);
}
