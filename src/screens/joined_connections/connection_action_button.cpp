/*
 * Draws a tinted button with an icon and a label entirely in paintEvent(), without a style sheet
 * or child labels. The constructor sets the label font on the widget itself, so sizeHint() and
 * paintEvent() measure the text with the same metrics. Enabled, pressed and hovered states are
 * read afresh at each paint.
 */
#include "screens/joined_connections/connection_action_button.h"

#include "screens/joined_connections/joined_connections_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/keyboard_focus.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ConnectionActionButton::ConnectionActionButton(const QString &text, Icons::Kind icon, const QColor &colour,
                                               QWidget *parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _colour(colour)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    // Has Qt repaint the button when the pointer enters or leaves; the hover tint in paintEvent()
    // depends on it.
    setAttribute(Qt::WA_Hover);
    setFont(labelFont());
}

QFont ConnectionActionButton::labelFont() const
{
    // Starts from the widget's font, so the family is kept and only size and weight change.
    QFont font = QAbstractButton::font();
    font.setPixelSize(Theme::joinedActionLabelPx);
    font.setWeight(QFont::Medium);
    return font;
}

QColor ConnectionActionButton::labelColor() const
{
    return isEnabled() ? _colour : Theme::joinedActionDisabledLabel;
}

QSize ConnectionActionButton::sizeHint() const
{
    const int label = fontMetrics().horizontalAdvance(text());
    return QSize(2 * Theme::joinedActionPadding + Theme::joinedActionIconPx + Theme::joinedActionIconSpacing + label,
                 Theme::joinedActionHeight);
}

QSize ConnectionActionButton::minimumSizeHint() const
{
    return sizeHint();
}

void ConnectionActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path. At a width of 80 the outline runs from 0.5 to 79.5, so
    // the stroke fills the outermost pixels instead of being cut in half.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, Theme::joinedActionRadius, Theme::joinedActionRadius);

    if (isEnabled()) {
        // Pressed is tested first, because the pointer is usually over the button while it is held
        // down.
        const qreal tint = isDown()      ? Theme::joinedActionPressedTint
                           : underMouse() ? Theme::joinedActionHoverTint
                                          : Theme::joinedActionTint;
        painter.fillPath(shape, Colors::over(Colors::withAlpha(_colour, tint), Theme::surface));
        painter.strokePath(shape, QPen(Colors::over(Colors::withAlpha(_colour, Theme::joinedActionBorderTint),
                                                    Theme::surface),
                                       1.0));
    } else {
        painter.fillPath(shape, Theme::joinedActionDisabledFill);
        painter.strokePath(shape, QPen(Theme::border, 1.0));
    }
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::joinedActionRadius);

    // Icon and label, centred together.
    const QColor colour = labelColor();
    const int iconPx = Theme::joinedActionIconPx;
    const int label = fontMetrics().horizontalAdvance(text());
    const qreal content = iconPx + Theme::joinedActionIconSpacing + label;
    // With a width of 80 and a content of 50 the icon starts at 15. At a width of 40 the centred
    // start would be -5, so the inset is used and the label runs out on the right instead.
    const qreal left = std::max<qreal>(Theme::joinedActionInset, (width() - content) / 2.0);
    Icons::paint(&painter, _icon, QRectF(left, (height() - iconPx) / 2.0, iconPx, iconPx), colour);
    painter.setPen(colour);
    painter.setFont(font());
    const QRectF textArea(left + iconPx + Theme::joinedActionIconSpacing, 0,
                          width() - left - iconPx - Theme::joinedActionIconSpacing, height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}
