/*
 * Draws a tab by hand from one value, _progress, which runs from 0 (unselected: no fill, grey
 * text) to 1 (gradient fill, white text). setSelected() sets it at once or lets the animation
 * carry it, and each step asks for a repaint. The focus handlers keep a separate flag, so that a
 * ring appears only after keyboard navigation.
 */
#include "widgets/common/developer_tab.h"

#include "utils/theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kTabTextPx = 14;
constexpr int kTabRadius = 10;

// Blends each channel linearly: from 0.4 to 1.0 at t = 0.5 gives 0.7. t must stay within 0 to 1,
// which InOutCubic ensures because it does not overshoot. The result is opaque.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

} // namespace

DeveloperTab::DeveloperTab(const DeveloperSection &section, QWidget *parent)
    : QAbstractButton(parent)
    , _section(section)
{
    setText(section.title);
    setCheckable(true);
    // Tabs under the same parent form a group with one checked at a time. Qt ignores unchecking
    // the checked one, so a selection is changed by checking another.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont tabFont = font();
    tabFont.setPixelSize(kTabTextPx);
    tabFont.setWeight(QFont::DemiBold);
    setFont(tabFont);

    _animation = new QVariantAnimation(this);
    _animation->setDuration(int(Theme::developerTabDuration.count()));
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toReal();
        update();
    });
}

void DeveloperTab::setSelected(bool selected, bool animated)
{
    setChecked(selected);
    const qreal target = selected ? 1.0 : 0.0;
    // Needed in both cases: a running animation would overwrite the value set directly, and
    // start() does nothing while one runs.
    _animation->stop();
    if (!animated) {
        _progress = target;
        update();
        return;
    }
    // Starts from the value on screen, so a tab left at 0.6 fades back from 0.6 without a jump.
    _animation->setStartValue(_progress);
    _animation->setEndValue(target);
    _animation->start();
}

QSize DeveloperTab::sizeHint() const
{
    // Leaves 12 px on each side of the text.
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, 40);
}

void DeveloperTab::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    _keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void DeveloperTab::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void DeveloperTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(area, kTabRadius, kTabRadius);
    if (_progress > 0.0) {
        painter.setOpacity(_progress);
        painter.fillPath(path, _section.gradient(area));
        painter.setOpacity(1.0);
    }
    if (_keyboardFocus && hasFocus()) {
        // A 2 px pen on a path 1 px inside keeps the whole stroke within the tab.
        painter.setPen(QPen(Theme::brand, 2));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), kTabRadius - 1, kTabRadius - 1);
    }
    painter.setPen(mix(Theme::textGrey, Qt::white, _progress));
    painter.drawText(area, Qt::AlignCenter, text());
}
