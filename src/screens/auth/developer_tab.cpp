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
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toReal();
        update();
    });
}

void DeveloperTab::setSelected(bool selected, bool animated)
{
    setChecked(selected);
    const qreal target = selected ? 1.0 : 0.0;
    _animation->stop();
    if (!animated) {
        _progress = target;
        update();
        return;
    }
    _animation->setStartValue(_progress);
    _animation->setEndValue(target);
    _animation->start();
}

QSize DeveloperTab::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, 40);
}

void DeveloperTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(area, Theme::developerTabRadius, Theme::developerTabRadius);
    if (_progress > 0.0) {
        painter.setOpacity(_progress);
        painter.fillPath(path, _section.gradient(area));
        painter.setOpacity(1.0);
    }
    if (_focus->isShown())
        FocusRing::paint(painter, area, Theme::developerTabRadius);
    painter.setPen(Colors::mix(Theme::textSecondary, Theme::onBrand, _progress));
    painter.drawText(area, Qt::AlignCenter, text());
}
