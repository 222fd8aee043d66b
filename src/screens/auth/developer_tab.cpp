/*
 * Paints a checkable tab whose selected look is driven by one number from 0 to 1. setSelected
 * changes the checked state at once and leaves only the look to the animation. Each animation step
 * asks for a repaint, and paintEvent reads the number through progress to fade the gradient and
 * mix the text colour.
 */
#include "screens/auth/developer_tab.h"

#include "screens/auth/auth_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/keyboard_focus.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int kTabTextPx = 14;
} // namespace

DeveloperTab::DeveloperTab(const DeveloperSection &section, QWidget *parent)
    : QAbstractButton(parent)
    , _section(section)
{
    setText(section.title);
    setCheckable(true);
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont tabFont = font();
    tabFont.setPixelSize(kTabTextPx);
    tabFont.setWeight(QFont::DemiBold);
    setFont(tabFont);

    _animation = new QVariantAnimation(this);
    _animation->setDuration(int(Theme::developerTabDuration.count()));
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The animated value is not passed on; the repaint fetches it through progress().
    connect(_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void DeveloperTab::setSelected(bool selected, bool animated)
{
    // A change mid-way starts from where the look is now.
    const qreal from = progress();
    // The look was read before this point because, once stopped, progress() knows only 0 or 1 from
    // the checked state.
    _animation->stop();
    setChecked(selected);
    if (!animated) {
        update();
        return;
    }
    _animation->setStartValue(from);
    _animation->setEndValue(selected ? 1.0 : 0.0);
    _animation->start();
}

qreal DeveloperTab::progress() const
{
    if (_animation->state() == QAbstractAnimation::Running)
        return _animation->currentValue().toReal();
    return isChecked() ? 1.0 : 0.0;
}

QSize DeveloperTab::sizeHint() const
{
    // Leaves 12 on each side of the text.
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, 40);
}

void DeveloperTab::paintEvent(QPaintEvent *)
{
    const qreal selection = progress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(area, Theme::developerTabRadius, Theme::developerTabRadius);
    if (selection > 0.0) {
        painter.setOpacity(selection);
        painter.fillPath(path, _section.gradient(area));
        // Full opacity returns before the focus ring and text, which would otherwise fade with the
        // gradient.
        painter.setOpacity(1.0);
    }
    if (_focus->isShown())
        FocusRing::paint(painter, area, Theme::developerTabRadius);
    painter.setPen(Colors::mix(Theme::textSecondary, Theme::onBrand, selection));
    painter.drawText(area, Qt::AlignCenter, text());
}
