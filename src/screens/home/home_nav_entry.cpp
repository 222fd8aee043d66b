/*
 * Draws a checkable navigation button whose look is driven by one number between 0 (not selected)
 * and 1 (selected). A change of the checked state runs _selection towards the matching end, each
 * step asks for a repaint, and paintEvent() derives the pill's opacity, the text colour and the
 * font weight from the current value. At rest the checked state itself supplies the number.
 */
#include "screens/home/home_nav_entry.h"

#include "screens/home/home_style.h"
#include "utils/colors.h"
#include "utils/easing.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/keyboard_focus.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 8;
} // namespace

HomeNavEntry::HomeNavEntry(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    // Exclusive among the auto-exclusive buttons of the same parent, so entries that belong
    // together must share one.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _selection = new QVariantAnimation(this);
    _selection->setDuration(int(Theme::homeNavSwitchDuration.count()));
    _selection->setEasingCurve(Easing::easeInOut());
    _selection->setStartValue(0.0);
    _selection->setEndValue(1.0);
    connect(_selection, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // Turning a running animation round lets it go back from where it stands: an entry
        // deselected at 0.4 fades from 0.4 to 0 without a jump. A stopped one is started from the
        // end that suits its direction.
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
    // Measured in bold, the wider weight, so that the entry keeps its size when the selection
    // changes. A text 56 wide and 20 high gives 56 + 2 * 16 = 88 by 20 + 2 * 8 = 36.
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
        // The opacity grows with t up to 26 / 255, about 0.10; halfway through it is about 0.05.
        const QColor pill = Colors::withAlpha(Theme::brand, Theme::homeNavPillAlpha / 255.0 * t);
        QPainterPath path;
        path.addRoundedRect(box, Theme::homeNavPillRadius, Theme::homeNavPillRadius);
        painter.fillPath(path, pill);
    }
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::homeNavPillRadius);
    // A font weight cannot be blended like the colour, so it changes at the midpoint.
    painter.setFont(entryFont(t >= 0.5));
    painter.setPen(Colors::mix(Theme::textSecondary, Theme::brand, t));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void HomeNavEntry::keyPressEvent(QKeyEvent *event)
{
    // QAbstractButton handles Space itself; Return and Enter are turned into a click here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
