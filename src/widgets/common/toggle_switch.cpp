#include "widgets/common/toggle_switch.h"

#include "utils/colors.h"
#include "utils/easing.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/keyboard_focus.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _knob = new QVariantAnimation(this);
    _knob->setDuration(int(Theme::switchKnobDuration.count()));
    _knob->setEasingCurve(Easing::standard());
    connect(_knob, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // A switch that cannot be seen just takes its new place; a reversal mid-way starts from
        // where the knob is now.
        const qreal from = knobPosition();
        _knob->stop();
        if (!isVisible()) {
            update();
            return;
        }
        _knob->setStartValue(from);
        _knob->setEndValue(checked ? 1.0 : 0.0);
        _knob->start();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    return Theme::switchSize;
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return Theme::switchSize;
}

qreal ToggleSwitch::knobPosition() const
{
    if (_knob->state() == QAbstractAnimation::Running)
        return _knob->currentValue().toReal();
    return isChecked() ? 1.0 : 0.0;
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(Theme::switchDisabledOpacity);

    // The track keeps the switch's proportions, centred, however large the widget is laid out.
    const QSizeF trackSize = QSizeF(Theme::switchSize).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF track(QPointF((width() - trackSize.width()) / 2, (height() - trackSize.height()) / 2), trackSize);
    const qreal radius = track.height() / 2;
    const qreal t = knobPosition();

    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, Colors::mix(Theme::switchTrackOff, Theme::switchTrackOn, t));

    const qreal inset = Theme::switchKnobInset;
    const qreal diameter = track.height() - 2 * inset;
    const qreal travel = track.width() - 2 * inset - diameter;
    const QRectF knob(track.left() + inset + travel * t, track.top() + inset, diameter, diameter);
    painter.setPen(Theme::switchKnobShadow);
    painter.setBrush(Theme::switchKnob);
    painter.drawEllipse(knob);

    if (_focus->isShown()) {
        // The ring sits on the track's edge with a thin surface-coloured line inside it, so it
        // stands out from the brand-coloured track as well as from the grey one.
        FocusRing::paint(painter, track, radius);
        const qreal lineWidth = Theme::focusRingWidth / 2;
        const qreal line = Theme::focusRingWidth + lineWidth / 2;
        painter.setPen(QPen(Theme::surface, lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(line, line, -line, -line), radius - line, radius - line);
    }
}
