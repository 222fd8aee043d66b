/*
 * Paints and sizes a push button in code, with a press animation, a spinner for the loading state
 * and a ring for keyboard focus. The setters store state and, where it shows at once, ask for a
 * repaint or a new layout; paintEvent then reads that state, the base class's text and enabled
 * flag, and the current values of the two animations. metricsOf and labelFont feed both the size
 * hints and the painting, so the measured label matches the drawn one. setLoading ties the parts
 * together: it swaps the text, disables the button and starts or stops the spinner.
 */
#include "widgets/common/custom_button.h"

#include "utils/colors.h"
#include "utils/easing.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/keyboard_focus.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// The pixel measures that differ between button sizes; the corner radius and the size of a spinner
// shown alone are shared by them.
struct SizeMetrics
{
    int height;
    int labelPx;
    // Applied on the left and on the right, so the size hints count it twice.
    int padding;
    // Side of the square box before the label, used by an icon and by the small spinner beside a
    // loading text.
    int iconPx;
};

// The large size leaves the switch and takes the final return, which also gives usable measures to
// a value outside the enumerators.
SizeMetrics metricsOf(ButtonSize size)
{
    switch (size) {
    case ButtonSize::large:
        break;
    case ButtonSize::medium:
        return {Theme::buttonMediumHeight, Theme::buttonMediumLabelPx, Theme::buttonMediumPadding,
                Theme::buttonMediumIconPx};
    case ButtonSize::small:
        return {Theme::buttonSmallHeight, Theme::buttonSmallLabelPx, Theme::buttonSmallPadding,
                Theme::buttonSmallIconPx};
    }
    return {Theme::buttonDefaultHeight, Theme::buttonLabelPx, Theme::buttonContentPadding, Theme::buttonIconPx};
}

} // namespace

// The pixel size replaces whatever size font() carries, while its family is kept. Both sizeHint
// and paintLabel use this font; if one of them used another, the label could be elided although
// its full width had been reserved.
QFont CustomButton::labelFont() const
{
    QFont label = font();
    label.setPixelSize(metricsOf(_size).labelPx);
    label.setWeight(QFont::DemiBold);
    return label;
}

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
    // Reached only by a value outside the enumerators, which gives a null string.
    return QString();
}

CustomButton::CustomButton(const QString &text, ButtonType type, QWidget *parent)
    : QAbstractButton(parent)
    , _type(type)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this);
    // Lets Qt repaint the button when the pointer enters or leaves; paintBackground reads
    // underMouse(), but nothing in this class asks for that repaint.
    setAttribute(Qt::WA_Hover);
    // The height of ButtonSize::large, the initial _size; setButtonSize changes the two together.
    setFixedHeight(Theme::buttonDefaultHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _pressAnimation = new QVariantAnimation(this);
    _pressAnimation->setDuration(int(Theme::buttonPressDuration.count()));
    _pressAnimation->setEasingCurve(Easing::easeOut());
    // At rest until pressed: the animations hold their values, read while painting.
    _pressAnimation->setStartValue(1.0);
    _pressAnimation->setEndValue(1.0);
    connect(_pressAnimation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    _spinnerAnimation = new QVariantAnimation(this);
    _spinnerAnimation->setStartValue(0.0);
    _spinnerAnimation->setEndValue(360.0);
    _spinnerAnimation->setDuration(int(Theme::buttonSpinnerPeriod.count()));
    // Loops without end, so updateSpinner has to stop it explicitly.
    _spinnerAnimation->setLoopCount(-1);
    connect(_spinnerAnimation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // The press animation follows the button's down state, so a press that is cancelled (the
    // pointer dragged off, focus lost) runs back to 1.0 as well.
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (!_loading)
            animatePressTo(Theme::buttonPressedScale);
    });
    connect(this, &QAbstractButton::released, this, [this] { animatePressTo(1.0); });
}

void CustomButton::setTone(ButtonTone tone)
{
    // A tone affects colours alone, so a repaint is enough and the layout is not asked again.
    _tone = tone;
    update();
}

QColor CustomButton::toneColor() const
{
    // Filled kinds carry a white label on the tone; the light kinds show the tone as text.
    const bool filled = _type == ButtonType::primary || _type == ButtonType::secondary;
    switch (_tone) {
    case ButtonTone::brand:
        return Theme::brand;
    case ButtonTone::warning:
        return filled ? Theme::warningStrong : Theme::warningText;
    case ButtonTone::notice:
        return filled ? Theme::noticeStrong : Theme::noticeText;
    case ButtonTone::danger:
        return filled ? Theme::errorStrong : Theme::errorText;
    }
    return Theme::brand;
}

QColor CustomButton::labelColor() const
{
    // Loading disables the button as well, but must not turn the label to the disabled colour,
    // hence the second condition.
    if (!isEnabled() && !_loading)
        return Theme::buttonDisabledLabel;
    switch (_type) {
    case ButtonType::primary:
    case ButtonType::secondary:
        return Theme::onBrand;
    case ButtonType::outline:
    case ButtonType::text:
        break;
    }
    return toneColor();
}

void CustomButton::setButtonSize(ButtonSize size)
{
    _size = size;
    setFixedHeight(metricsOf(size).height);
    updateGeometry();
    update();
}

void CustomButton::setIconKind(std::optional<Icons::Kind> kind)
{
    _iconKind = kind;
    // An icon widens the size hint by its box and the spacing after it, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

void CustomButton::setLoadingText(const QString &text)
{
    // Only stored here: setLoading(true) is what copies it into text(). Set it before loading
    // starts and leave it alone until loading ends, because setLoading(false) looks at whether it
    // is empty to decide if the label must be restored.
    _loadingText = text;
}

void CustomButton::setLoading(bool loading)
{
    // Repeating the same state must do nothing. With the label "Save" and the loading text
    // "Saving", a second setLoading(true) would store "Saving" as the idle text, and "Save" would
    // be lost.
    if (_loading == loading)
        return;
    _loading = loading;
    // A loading text stands in for the label, for the eye and for assistive technology alike.
    if (!_loadingText.isEmpty()) {
        if (loading) {
            _idleText = text();
            setText(_loadingText);
        } else {
            setText(_idleText);
        }
    }
    // Disabled while loading: QAbstractButton then drops pointer and key presses, click() and
    // the accessibility press action, so no clicked() can be emitted.
    setEnabled(!loading);
    setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleDescription(loading ? tr("正在处理，请稍候") : QString());
    // Has to follow the assignment of _loading, which updateSpinner reads.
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
    const SizeMetrics size = metricsOf(_size);
    const QFontMetrics metrics(labelFont());
    // Room for the widest of the label and the loading label, each with its icon or spinner.
    const int decoration = size.iconPx + Theme::buttonIconSpacing;
    // While a loading text is shown, text() returns it, so the resting label is measured from
    // _idleText. With a 60 px label, no icon, an 80 px loading text and a decoration of 24 px, the
    // content is max(60, 80 + 24) = 104 px in both states, and the button keeps its width.
    int content = metrics.horizontalAdvance(_loading ? _idleText : text()) + (_iconKind ? decoration : 0);
    if (!_loadingText.isEmpty())
        content = qMax(content, metrics.horizontalAdvance(_loadingText) + decoration);
    // Keeps room for one icon box even when the label is empty.
    content = qMax(content, size.iconPx);
    if (_size == ButtonSize::large)
        content = qMax(content, Theme::buttonSpinnerSize);
    return QSize(content + 2 * size.padding, size.height);
}

// Leaves the label out, so a layout may squeeze a full-width button down to its icon or spinner,
// and paintLabel elides the text. With the Fixed policy a layout does not go below sizeHint. The
// height returned for the large size gives way to the fixed height.
QSize CustomButton::minimumSizeHint() const
{
    const SizeMetrics size = metricsOf(_size);
    if (_size == ButtonSize::large)
        return QSize(Theme::buttonSpinnerSize + 2 * size.padding, Theme::buttonSpinnerSize);
    return QSize(size.iconPx + 2 * size.padding, size.height);
}

qreal CustomButton::pressScale() const
{
    return _pressAnimation->currentValue().toReal();
}

void CustomButton::animatePressTo(qreal scale)
{
    // Read before the keys change, because setting them recalculates the current value. Starting
    // from the present scale avoids a jump: a release at 0.99 runs from 0.99 to 1.0.
    const qreal from = pressScale();
    _pressAnimation->stop();
    _pressAnimation->setStartValue(from);
    _pressAnimation->setEndValue(scale);
    _pressAnimation->start();
}

void CustomButton::updateSpinner()
{
    // Starting an animation that already runs has no effect, so this may be called repeatedly.
    if (_loading && isVisible())
        _spinnerAnimation->start();
    else
        _spinnerAnimation->stop();
}

// The update is queued so that it reads isVisible() once the show or hide has finished; after a
// quick hide and show, both calls see the final state. The event itself still goes to the base
// class.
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

void CustomButton::keyPressEvent(QKeyEvent *event)
{
    // Enter and Return act like Space, as on a default push button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted even for repeats, so a held Enter neither clicks again nor travels on to the
        // parent, where a dialog could act on it. The click comes on the key press, whereas Space
        // clicks on its release.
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
    const qreal scale = pressScale();
    // Scales about the centre. In a button 200 px wide at scale 0.98, the left edge moves from 0
    // to 100 - 0.98 * 100 = 2 and the right edge to 198.
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());

    QPainterPath shape;
    shape.addRoundedRect(area, Theme::buttonRadius, Theme::buttonRadius);
    const bool filled = _type == ButtonType::primary || _type == ButtonType::secondary;
    const SizeMetrics size = metricsOf(_size);
    const QRectF content = area.adjusted(size.padding, 0, -size.padding, 0);
    // Handled first and left early: a loading button shows no hover, focus ring or icon.
    if (_loading) {
        painter.fillPath(shape, Colors::withAlpha(Theme::buttonLoadingFill, Theme::buttonLoadingOpacity));
        const QColor color = filled ? Theme::onBrand : toneColor();
        if (_loadingText.isEmpty()) {
            paintSpinner(painter, area, color, Theme::buttonSpinnerSize);
            return;
        }
        paintLabel(painter, content, color, [&](const QRectF &box) { paintSpinner(painter, box, color, box.width()); });
        return;
    }

    paintBackground(painter, shape, area);
    if (_focus->isShown()) {
        // On a filled kind the ring lies 2 px inside the edge, with its radius cut by the same 2
        // px so the corners stay concentric.
        if (filled)
            FocusRing::paint(painter, area.adjusted(2, 2, -2, -2), Theme::buttonRadius - 2, Theme::buttonFocusRing);
        else
            FocusRing::paint(painter, area, Theme::buttonRadius);
    }

    const QColor color = labelColor();
    if (!_iconKind) {
        paintLabel(painter, content, color, nullptr);
        return;
    }
    const Icons::Kind kind = *_iconKind;
    paintLabel(painter, content, color, [&](const QRectF &box) { Icons::paint(&painter, kind, box, color); });
}

void CustomButton::paintLabel(QPainter &painter, const QRectF &content, const QColor &color,
                              const std::function<void(const QRectF &)> &decoration) const
{
    // Set before measuring, since painter.fontMetrics() below follows the painter's font.
    painter.setFont(labelFont());
    painter.setPen(color);
    const SizeMetrics size = metricsOf(_size);
    const qreal lead = decoration ? size.iconPx + Theme::buttonIconSpacing : 0;
    // The decoration's room comes off first; the lower bound of 0 covers a button narrower than
    // its decoration.
    const QString label =
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(qMax<qreal>(0, content.width() - lead)));
    const qreal width = lead + painter.fontMetrics().horizontalAdvance(label);
    // Centres decoration and label as one block. In content 200 px wide from 0, a lead of 24 and a
    // label of 76 make 100, so the decoration starts at 50 and the label at 74.
    const qreal left = content.center().x() - width / 2;
    if (decoration)
        decoration(QRectF(left, content.center().y() - size.iconPx / 2.0, size.iconPx, size.iconPx));
    // Set again because the decoration may have changed the pen, as paintSpinner does.
    painter.setPen(color);
    painter.drawText(QRectF(left + lead, content.top(), width - lead, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     label);
}

void CustomButton::paintBackground(QPainter &painter, const QPainterPath &shape, const QRectF &area) const
{
    // A keyboard focus shows as a hover does, besides its ring: on the light kinds the ring alone
    // would sit on an outline of the same colour.
    const bool hovered = underMouse() || _focus->isShown();
    const bool pressed = isDown();
    const bool enabled = isEnabled();
    // Filled kinds darken a little under the pointer and more while pressed; the light kinds take
    // a faint tint of their tone.
    const qreal darken = pressed ? Theme::buttonPressedDarken : hovered ? Theme::buttonHoverDarken : 0.0;
    const qreal tint = pressed ? Theme::tintStrong : hovered ? Theme::tintSubtle : 0.0;
    const QColor black(Qt::black);
    switch (_type) {
    case ButtonType::primary: {
        if (!enabled) {
            painter.fillPath(shape, Theme::buttonDisabledFill);
            break;
        }
        if (_tone != ButtonTone::brand) {
            painter.fillPath(shape, Colors::mix(toneColor(), black, darken));
            break;
        }
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        // Both ends are darkened by the same share, so the gradient keeps its look when hovered or
        // pressed.
        gradient.setColorAt(0, Colors::mix(Theme::brand, black, darken));
        gradient.setColorAt(1, Colors::mix(Theme::brandEnd, black, darken));
        painter.fillPath(shape, gradient);
        break;
    }
    case ButtonType::secondary: {
        if (!enabled) {
            painter.fillPath(shape, Theme::buttonDisabledFill);
            break;
        }
        // toneColor() gives Theme::brand for the brand tone, so the darker brand fill is picked
        // here.
        const QColor fill = _tone == ButtonTone::brand ? Theme::brandStrong : toneColor();
        painter.fillPath(shape, Colors::mix(fill, black, darken));
        break;
    }
    case ButtonType::outline: {
        // A stroke is centred on its path; the inset of half its width keeps it inside the widget.
        // A 2 px border on a path inset by 1 covers 0 to 2.
        const qreal half = Theme::buttonOutlineWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(area.adjusted(half, half, -half, -half), Theme::buttonRadius - half,
                             Theme::buttonRadius - half);
        painter.fillPath(inner, Theme::surface);
        if (enabled && tint > 0.0)
            painter.fillPath(inner, Colors::withAlpha(toneColor(), tint));
        painter.strokePath(inner, QPen(enabled ? toneColor() : Theme::buttonDisabledBorder, Theme::buttonOutlineWidth));
        break;
    }
    case ButtonType::text:
        if (enabled && tint > 0.0)
            painter.fillPath(shape, Colors::withAlpha(toneColor(), tint));
        break;
    }
}

void CustomButton::paintSpinner(QPainter &painter, const QRectF &area, const QColor &color, qreal size) const
{
    const qreal stroke = Theme::buttonSpinnerStroke;
    const QRectF box(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A three-quarter arc turning clockwise.
    const int start = int((90.0 - _spinnerAnimation->currentValue().toReal()) * 16);
    painter.drawArc(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), start, -270 * 16);
}
