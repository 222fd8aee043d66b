#include "widgets/common/custom_button.h"

#include "utils/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// The standard ease-out curve, cubic-bezier(0, 0, 0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QFont labelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(Theme::buttonLabelPx);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QString toString(ButtonType type)
{
    switch (type) {
    case ButtonType::primary:
        return QStringLiteral("ButtonType.primary");
    case ButtonType::secondary:
        return QStringLiteral("ButtonType.secondary");
    case ButtonType::outline:
        return QStringLiteral("ButtonType.outline");
    case ButtonType::text:
        return QStringLiteral("ButtonType.text");
    }
    return QString();
}

CustomButton::CustomButton(const QString &text, ButtonType type, QWidget *parent)
    : QAbstractButton(parent)
    , _type(type)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(Theme::buttonDefaultHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _pressAnimation = new QVariantAnimation(this);
    _pressAnimation->setDuration(int(Theme::buttonPressDuration.count()));
    _pressAnimation->setEasingCurve(easeOut());
    connect(_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _pressScale = value.toReal();
        update();
    });

    _spinnerAnimation = new QVariantAnimation(this);
    _spinnerAnimation->setStartValue(0.0);
    _spinnerAnimation->setEndValue(360.0);
    _spinnerAnimation->setDuration(int(Theme::buttonSpinnerPeriod.count()));
    _spinnerAnimation->setLoopCount(-1);
    connect(_spinnerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _spinnerAngle = value.toReal();
        update();
    });

    // The press animation follows the button's down state, so a press that is cancelled (the
    // pointer dragged off, focus lost) runs back to 1.0 as well.
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (!_loading)
            animatePressTo(Theme::buttonPressedScale);
    });
    connect(this, &QAbstractButton::released, this, [this] { animatePressTo(1.0); });
}

void CustomButton::setButtonType(ButtonType type)
{
    _type = type;
    update();
}

QColor CustomButton::labelColor() const
{
    switch (_type) {
    case ButtonType::primary:
    case ButtonType::secondary:
        return Qt::white;
    default:
        return Theme::brand;
    }
}

void CustomButton::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    // Disabled while loading: QAbstractButton then drops pointer and key presses, click() and
    // the accessibility press action, so no clicked() can be emitted.
    setEnabled(!loading);
    setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleDescription(loading ? tr("正在处理，请稍候") : QString());
    updateSpinner();
    update();
}

void CustomButton::setFullWidth(bool fullWidth)
{
    _fullWidth = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

QSize CustomButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont(font()));
    const int content = qMax(metrics.horizontalAdvance(text()), Theme::buttonSpinnerSize);
    return QSize(content + 2 * Theme::buttonContentPadding, Theme::buttonDefaultHeight);
}

QSize CustomButton::minimumSizeHint() const
{
    return QSize(Theme::buttonSpinnerSize + 2 * Theme::buttonContentPadding, Theme::buttonSpinnerSize);
}

void CustomButton::animatePressTo(qreal scale)
{
    _pressAnimation->stop();
    _pressAnimation->setStartValue(_pressScale);
    _pressAnimation->setEndValue(scale);
    _pressAnimation->start();
}

void CustomButton::updateSpinner()
{
    if (_loading && isVisible())
        _spinnerAnimation->start();
    else
        _spinnerAnimation->stop();
}

bool CustomButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // The spinner runs only while it can be seen.
        QMetaObject::invokeMethod(this, &CustomButton::updateSpinner, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void CustomButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    _keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void CustomButton::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void CustomButton::keyPressEvent(QKeyEvent *event)
{
    // Enter and Return act like Space, as on a default push button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CustomButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    painter.translate(area.center());
    painter.scale(_pressScale, _pressScale);
    painter.translate(-area.center());

    QPainterPath shape;
    shape.addRoundedRect(area, Theme::buttonRadius, Theme::buttonRadius);
    if (_loading) {
        QColor fill = Theme::buttonLoadingFill;
        fill.setAlphaF(Theme::buttonLoadingOpacity);
        painter.fillPath(shape, fill);
        paintSpinner(painter, area);
        return;
    }

    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, Theme::brand);
    gradient.setColorAt(1, Theme::brandEnd);
    painter.fillPath(shape, gradient);
    if (_keyboardFocus && hasFocus()) {
        QPen ring(QColor(255, 255, 255, 200), 2);
        painter.setPen(ring);
        painter.drawRoundedRect(area.adjusted(3, 3, -3, -3), Theme::buttonRadius - 3, Theme::buttonRadius - 3);
    }

    painter.setFont(labelFont(font()));
    painter.setPen(labelColor());
    const QRectF content = area.adjusted(Theme::buttonContentPadding, 0, -Theme::buttonContentPadding, 0);
    const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(content.width()));
    painter.drawText(content, Qt::AlignCenter, label);
}

void CustomButton::paintSpinner(QPainter &painter, const QRectF &area) const
{
    const qreal size = Theme::buttonSpinnerSize;
    const qreal stroke = Theme::buttonSpinnerStroke;
    const QRectF box(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    QPen pen(Qt::white, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A three-quarter arc turning clockwise.
    const int start = int((90.0 - _spinnerAngle) * 16);
    painter.drawArc(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), start, -270 * 16);
}
