#include "screens/home/home_nav_entry.h"

#include <QFocusEvent>

#include "utils/route_animations.h"
#include "utils/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 8;

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}
} // namespace

HomeNavEntry::HomeNavEntry(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _selection = new QVariantAnimation(this);
    _selection->setDuration(int(Theme::homeNavSwitchDuration.count()));
    _selection->setEasingCurve(RouteAnimations::easeInOut());
    _selection->setStartValue(0.0);
    _selection->setEndValue(1.0);
    connect(_selection, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        _selection->setDirection(checked ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (_selection->state() != QAbstractAnimation::Running)
            _selection->start();
    });
}

QFont HomeNavEntry::entryFont(bool bold) const
{
    QFont f = font();
    f.setPixelSize(Theme::homeNavTextPx);
    f.setBold(bold);
    return f;
}

QSize HomeNavEntry::sizeHint() const
{
    const QFontMetrics metrics(entryFont(true));
    return {metrics.horizontalAdvance(text()) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

QSize HomeNavEntry::minimumSizeHint() const
{
    return sizeHint();
}

void HomeNavEntry::paintEvent(QPaintEvent *)
{
    // Until the animation has run once, the value follows the checked state directly.
    const qreal t = _selection->state() == QAbstractAnimation::Running ? _selection->currentValue().toReal()
                                                                       : (isChecked() ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (t > 0.0) {
        QColor pill = Theme::brand;
        pill.setAlpha(qRound(Theme::homeNavPillAlpha * t));
        QPainterPath path;
        path.addRoundedRect(box, Theme::homeNavPillRadius, Theme::homeNavPillRadius);
        painter.fillPath(path, pill);
    }
    if (hasFocus() && _keyboardFocus) {
        QPen focusPen(Theme::brand, 1.5, Qt::DashLine);
        painter.setPen(focusPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), Theme::homeNavPillRadius, Theme::homeNavPillRadius);
    }
    painter.setFont(entryFont(t >= 0.5));
    painter.setPen(mix(Theme::textGrey, Theme::brand, t));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void HomeNavEntry::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    _keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void HomeNavEntry::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void HomeNavEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
