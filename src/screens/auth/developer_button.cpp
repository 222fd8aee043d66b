/*
 * Draws a round button with a side label that fades in, and opens the developer note on a click.
 * One number drives the look: the hover animation's current value, 0 at rest and 1 at full hover.
 * Pointer events pass through hitButton() to setHovered(), keyboard focus arrives by its own
 * signal, and both end in animateHover(), which gives that number a new target. As the value
 * changes, the mask is refreshed and the widget repainted. A click leads to
 * _showDeveloperDialog().
 */
#include "screens/auth/developer_button.h"

#include "screens/auth/auth_style.h"
#include "screens/auth/developer_dialog.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace {

// Room around the circle for its shadow and its hover growth.
constexpr int kMargin = 12;
constexpr int kLabelPaddingX = 12;
constexpr int kLabelHeight = 28;

QFont labelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(Theme::developerLabelPx);
    return font;
}

} // namespace

DeveloperButton::DeveloperButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("developerButton"));
    setText(tr("开发者有话说"));
    setAccessibleName(tr("开发者有话说"));
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    connect(_focus, &KeyboardFocus::changed, this, &DeveloperButton::animateHover);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Measured from the text and font as they are now, so setText() has to come first; a later
    // change of either does not resize the widget.
    setFixedSize(sizeHint());

    _hoverAnimation = new QVariantAnimation(this);
    _hoverAnimation->setDuration(int(Theme::developerButtonHoverDuration.count()));
    _hoverAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // At rest until the pointer or the focus comes: the animation holds the value while it runs
    // and after it.
    _hoverAnimation->setStartValue(0.0);
    _hoverAnimation->setEndValue(0.0);
    connect(_hoverAnimation, &QVariantAnimation::valueChanged, this, [this] {
        updateMask();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &DeveloperButton::_showDeveloperDialog);
    updateMask();
}

QSize DeveloperButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont(font()));
    const int labelWidth = metrics.horizontalAdvance(text()) + 2 * kLabelPaddingX;
    const int diameter = Theme::developerButtonDiameter;
    return QSize(kMargin + Theme::developerLabelOffset + labelWidth + 4, diameter + 2 * kMargin);
}

QRect DeveloperButton::circleRect() const
{
    return QRect(kMargin, kMargin, Theme::developerButtonDiameter, Theme::developerButtonDiameter);
}

// The widget's corner lies kMargin outside the circle, so that much is taken off. For a 24 px
// distance, a 48 px circle and a parent 600 px high the result is (12, 516): the circle spans 528
// to 576 vertically. It has to be asked for again when the parent is resized.
QPoint DeveloperButton::cornerPosition(const QSize &parentSize) const
{
    const int margin = Theme::developerButtonScreenMargin;
    return QPoint(margin - kMargin, parentSize.height() - margin - Theme::developerButtonDiameter - kMargin);
}

QRectF DeveloperButton::labelRect() const
{
    const QFontMetrics metrics(labelFont(font()));
    const QRect circle = circleRect();
    const qreal width = metrics.horizontalAdvance(text()) + 2 * kLabelPaddingX;
    // The label slides in from a little to the left as it fades in.
    const qreal x = circle.left() + Theme::developerLabelOffset - 8 * (1 - hoverProgress());
    return QRectF(x, circle.center().y() + 0.5 - kLabelHeight / 2.0, width, kLabelHeight);
}

// Compares squared distances, so the label and the corners around the circle do not react to
// clicks. With radius 24 and centre (36, 36), the point (12, 36) is just inside (576 <= 576) and
// (12, 12) is outside (1152).
bool DeveloperButton::hitButton(const QPoint &pos) const
{
    const QPointF center = QRectF(circleRect()).center();
    const qreal radius = Theme::developerButtonDiameter / 2.0;
    const QPointF d = QPointF(pos) - center;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void DeveloperButton::setHovered(bool hovered)
{
    // Mouse and hover events both report here; without this check each move would restart the
    // animation.
    if (_isHovered == hovered)
        return;
    _isHovered = hovered;
    animateHover();
}

qreal DeveloperButton::hoverProgress() const
{
    return _hoverAnimation->currentValue().toReal();
}

void DeveloperButton::animateHover()
{
    // Keyboard focus shows the same look as hovering, so keyboard users see the label too.
    const qreal target = (_isHovered || _focus->isShown()) ? 1.0 : 0.0;
    // Starting from the value now shown avoids a jump when the direction turns midway: leaving at
    // 0.4 runs from 0.4 back to 0, over the full duration.
    const qreal from = hoverProgress();
    _hoverAnimation->stop();
    _hoverAnimation->setStartValue(from);
    _hoverAnimation->setEndValue(target);
    _hoverAnimation->start();
}

void DeveloperButton::updateMask()
{
    // While the label is not shown, only the circle's area takes pointer events, so the screen
    // beneath the label's place stays usable.
    if (hoverProgress() > 0.0)
        clearMask();
    else
        setMask(QRegion(circleRect().adjusted(-kMargin, -kMargin, kMargin, kMargin)));
}

void DeveloperButton::mouseMoveEvent(QMouseEvent *event)
{
    // A point on the label but off the circle counts as not hovered, so the label fades out there
    // unless keyboard focus holds it.
    setHovered(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

bool DeveloperButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHovered(hitButton(static_cast<QHoverEvent *>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovered(false);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void DeveloperButton::keyPressEvent(QKeyEvent *event)
{
    // Enter is added to the keys the base class handles. Repeats from a held key are accepted
    // without a click, so one press gives one click.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The QPointer turns null once the dialog object is destroyed, so clicks are ignored while it
// exists and a later one builds a fresh note.
void DeveloperButton::_showDeveloperDialog()
{
    if (_dialog)
        return;
    // The note gives the focus back here when it closes.
    setFocus(_focus->isShown() ? Qt::TabFocusReason : Qt::OtherFocusReason);
    _dialog = new DeveloperDialog(this);
    _dialog->open();
}

void DeveloperButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(circleRect());
    const QPointF center = circle.center();
    const qreal radius = circle.width() / 2;
    const qreal hover = hoverProgress();

    // Painted before the scaling below, so the circle's growth leaves the label alone.
    if (hover > 0.0) {
        painter.save();
        painter.setOpacity(hover);
        const QRectF label = labelRect();
        QPainterPath pill;
        pill.addRoundedRect(label, 8, 8);
        painter.fillPath(pill, Theme::developerLabelFill);
        painter.setFont(labelFont(font()));
        painter.setPen(Theme::onBrand);
        painter.drawText(label, Qt::AlignCenter, text());
        painter.restore();
    }

    // Moving the centre to the origin, scaling and moving back makes the circle grow in place.
    // What is painted from here on, the focus ring included, grows with it.
    const qreal scale = 1.0 + (Theme::developerButtonHoverScale - 1.0) * hover;
    painter.translate(center);
    painter.scale(scale, scale);
    painter.translate(-center);

    // Soft shadow under the circle.
    QRadialGradient shadow(center + QPointF(0, 4), radius + 8);
    // With radius 24 this stop is 24 / 32 - 0.08 = 0.67, so the fade begins about 21 px from the
    // shadow's centre. Shifted down by 4, the shadow ends at 36 + 4 + 32 = 72, the widget's bottom
    // edge at rest; a larger one needs a larger kMargin.
    shadow.setColorAt(radius / (radius + 8) - 0.08, Colors::withAlpha(Theme::brand, Theme::developerButtonShadowAlpha));
    shadow.setColorAt(1.0, Colors::withAlpha(Theme::brand, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(center + QPointF(0, 4), radius + 8, radius + 8);

    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, Theme::brand);
    fill.setColorAt(1, Theme::brandEnd);
    painter.setBrush(fill);
    painter.drawEllipse(circle);

    const qreal iconSize = Theme::developerButtonIconSize;
    Icons::paint(&painter, Icons::Kind::Message,
                 QRectF(center.x() - iconSize / 2, center.y() - iconSize / 2, iconSize, iconSize), Theme::onBrand);

    // The red dot at the upper right, with a white ring.
    const qreal dot = Theme::developerButtonDotSize;
    const QRectF dotRect(circle.right() - dot, circle.top(), dot, dot);
    painter.setBrush(Theme::error);
    painter.setPen(QPen(Theme::onBrand, Theme::developerButtonDotBorder));
    painter.drawEllipse(dotRect.adjusted(1, 1, -1, -1));

    if (_focus->isShown())
        FocusRing::paintEllipse(painter, circle.adjusted(-4, -4, 4, 4), Theme::focusRing);
}
