/*
 * Paints a dark layer and a card from the current values of four animations; the card has no child
 * widgets. The first show event starts them: fade and spinner run on their own, while scale, check
 * and a pause follow one another in a sequence whose end calls the callback. Every animation asks
 * for a repaint on each new value, so painting only reads values and keeps no progress of its own.
 */
#include "screens/auth/success_animation_widget.h"

#include "screens/auth/auth_style.h"
#include "utils/colors.h"
#include "utils/easing.h"
#include "utils/theme.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/common_style.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

SuccessAnimationWidget::SuccessAnimationWidget(QString title, QString subtitle, std::function<void()> onComplete,
                                               QWidget *parent)
    : QWidget(parent)
    , _title(std::move(title))
    , _subtitle(std::move(subtitle))
    , _onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("successAnimation"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Title and subtitle are only painted, so assistive technology learns of them through these
    // two properties.
    setAccessibleName(_title);
    setAccessibleDescription(_subtitle);

    // An elastic curve goes beyond 1 before it settles, so the card is briefly larger than its
    // nominal size.
    _scale = makeAnimation(Theme::successScaleDuration, Easing::elasticOut(Theme::successElasticPeriod));
    _check = makeAnimation(Theme::successCheckDuration, Easing::easeInOut());
    _fade = makeAnimation(Theme::successFadeDuration, Easing::easeIn());
    _spinner = makeAnimation(Theme::spinnerTurnDuration, QEasingCurve(QEasingCurve::Linear));
    // The spinner loops without end, which is why it stays out of the sequence: with it the
    // sequence would never finish.
    _spinner->setLoopCount(-1);

    // The group takes over ownership of the animations added to it; as a child of the widget it
    // still goes when the widget goes. The check keeps its start value 0 until the scaling is
    // done.
    _sequence = new QSequentialAnimationGroup(this);
    _sequence->addAnimation(_scale);
    _sequence->addAnimation(_check);
    _sequence->addPause(int(Theme::successHoldDuration.count()));
    connect(_sequence, &QAbstractAnimation::finished, this, [this] {
        // The callback is taken out of the member before it is called, so a second finish would
        // find nothing to call; an empty function is skipped.
        if (auto action = std::exchange(_onComplete, nullptr))
            action();
    });
}

QVariantAnimation *SuccessAnimationWidget::makeAnimation(std::chrono::milliseconds duration, const QEasingCurve &curve)
{
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(curve);
    // update() only schedules a repaint, so animations that tick together share one.
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    return animation;
}

void SuccessAnimationWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again when a hidden widget returns; the flag keeps the animations, and with
    // them the callback, from starting over.
    if (_started)
        return;
    _started = true;
    _fade->start();
    _spinner->start();
    _sequence->start();
}

void SuccessAnimationWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The layer is drawn before the opacity is set, so it is there in full from the first paint
    // and only the card fades in.
    painter.fillRect(rect(), Colors::withAlpha(Theme::scrim, Theme::successOverlayOpacity));

    const qreal scale = _scale->currentValue().toReal();
    const qreal opacity = _fade->currentValue().toReal();
    // At scale 0 the card has no area, so nothing is left to draw.
    if (scale <= 0.0 || opacity <= 0.0)
        return;
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const QPointF centre = QRectF(rect()).center();
    // With the origin in the middle of the widget, the scaling grows the card from its centre;
    // paintCard therefore gets a rectangle around (0, 0).
    painter.translate(centre);
    painter.scale(scale, scale);
    const qreal half = Theme::successCardSize / 2.0;
    paintCard(painter, QRectF(-half, -half, Theme::successCardSize, Theme::successCardSize));
}

void SuccessAnimationWidget::paintCard(QPainter &painter, const QRectF &card)
{
    const qreal radius = Theme::successCardRadius;
    // Soft shadow: rings of fading black around and below the card.
    for (int i = 1; i <= 12; ++i) {
        // The rings are filled shapes that overlap, so the shadow is darkest next to the card. The
        // last one reaches 12 out at the sides, 6 above and 18 below, and its alpha is 6 less than
        // the first one's.
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i + 6, i, i + 6), radius + i, radius + i);
        painter.fillPath(ring, Colors::withAlpha(Theme::shadow, (Theme::successShadowAlpha - i / 2) / 255.0));
    }
    QPainterPath body;
    body.addRoundedRect(card, radius, radius);
    painter.fillPath(body, Theme::surface);

    // Layout, top to bottom: circle, 24, title, 8, subtitle, 24, spinner.
    const qreal circle = Theme::successCircleSize;
    const qreal spinner = Theme::spinnerSmallSize;
    QFont titleFont = font();
    titleFont.setPixelSize(Theme::successTitlePx);
    titleFont.setBold(true);
    QFont subtitleFont = font();
    subtitleFont.setPixelSize(Theme::successSubtitlePx);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    // The heights are summed first so that the whole block can be centred in the card; y then
    // walks down by the same amounts.
    const qreal total = circle + 24 + titleHeight + 8 + subtitleHeight + 24 + spinner;
    qreal y = card.center().y() - total / 2;

    const QRectF circleRect(card.center().x() - circle / 2, y, circle, circle);
    // The glow keeps its full colour up to 0.6 of its radius and fades to nothing at the edge, 16
    // beyond the circle.
    QRadialGradient glow(circleRect.center(), circle / 2 + 16);
    QColor glowColour = Theme::successGreenStart;
    glowColour.setAlpha(90);
    glow.setColorAt(0.6, glowColour);
    glowColour.setAlpha(0);
    glow.setColorAt(1.0, glowColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(circleRect.adjusted(-16, -12, 16, 20));
    QLinearGradient green(circleRect.topLeft(), circleRect.bottomRight());
    green.setColorAt(0.0, Theme::successGreenStart);
    green.setColorAt(1.0, Theme::successGreenEnd);
    painter.setBrush(green);
    painter.drawEllipse(circleRect);

    const qreal check = _check->currentValue().toReal();
    if (check > 0.0) {
        // Saving the painter confines the shift, the scaling and the pen to the check mark.
        painter.save();
        painter.translate(circleRect.center());
        painter.scale(check, check);
        QPainterPath mark;
        // The points are relative to the circle's centre, so the mark grows from there; it spans
        // 36 across and 24 down.
        mark.moveTo(-18, 1);
        mark.lineTo(-6, 13);
        mark.lineTo(18, -11);
        painter.setPen(QPen(Theme::onBrand, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
        painter.restore();
    }
    y += circle + 24;

    painter.setPen(Theme::titleText);
    painter.setFont(titleFont);
    painter.drawText(QRectF(card.left() + 12, y, card.width() - 24, titleHeight), Qt::AlignCenter, _title);
    y += titleHeight + 8;
    painter.setPen(Theme::successSubtitle);
    painter.setFont(subtitleFont);
    painter.drawText(QRectF(card.left() + 12, y, card.width() - 24, subtitleHeight), Qt::AlignCenter, _subtitle);
    y += subtitleHeight + 24;

    // The spinner is drawn under the card's opacity and scale, so it appears together with the
    // card.
    BusySpinner::paintSpinner(painter, QRectF(card.center().x() - spinner / 2, y, spinner, spinner),
                              _spinner->currentValue().toReal(), Theme::brand);
}
