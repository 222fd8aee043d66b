/*
 * Builds a labelled input field from a label, a frame holding a line edit and, for obscured text,
 * a visibility toggle, and an error message below. The line edit owns the text and its signals are
 * passed on; the field itself keeps the validator, the current error and whether the text is
 * hidden. validate runs the validator and hands the result to setErrorText, which updates the
 * message, the accessibility data and the frame. The frame is painted through the event filter,
 * using border colour and width derived from error and focus at that moment.
 */
#include "widgets/common/custom_text_field.h"

#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Works on a copy, so the family and other traits of base carry over while size and weight are
// replaced.
QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

CustomTextField::CustomTextField(const QString &label, const QString &hint, const QIcon &leadingIcon, bool obscure,
                                 QWidget *parent)
    : QWidget(parent)
    , _obscure(obscure)
    , _leadingIcon(leadingIcon)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _label = TextLabel::create(label, Theme::fieldLabel, this);
    _label->setObjectName(QStringLiteral("fieldLabel"));
    column->addWidget(_label);
    column->addSpacing(Theme::fieldLabelSpacing);

    // The input's white rounded box is drawn by this class (see paintFrame): style sheets cannot
    // draw the 1.5 px focus border.
    _frame = new QWidget(this);
    _frame->setObjectName(QStringLiteral("fieldFrame"));
    _frame->setCursor(Qt::IBeamCursor);
    // Brings the frame's paint events to eventFilter, which draws the box in place of the plain
    // widget.
    _frame->installEventFilter(this);
    auto *row = new QHBoxLayout(_frame);
    // The leading icon is painted, not laid out, so the left margin has to reserve its room. With
    // a padding of 16, an icon of 20 and a spacing of 8, the text starts at 44 and the icon covers
    // 16 to 36.
    const int iconRoom = _leadingIcon.isNull() ? 0 : Theme::fieldIconSize + Theme::fieldIconSpacing;
    row->setContentsMargins(Theme::fieldPadding + iconRoom, Theme::fieldPadding,
                            _obscure ? Theme::fieldPadding - 4 : Theme::fieldPadding, Theme::fieldPadding);
    row->setSpacing(Theme::fieldIconSpacing);

    _lineEdit = new QLineEdit(_frame);
    _lineEdit->setFrame(false);
    _lineEdit->setPlaceholderText(hint);
    _lineEdit->setAccessibleName(label);
    _lineEdit->setFont(pixelFont(font(), Theme::fieldTextPx));
    _lineEdit->setTextMargins(0, 0, 0, 0);
    QPalette editPalette = _lineEdit->palette();
    // The same colour paintFrame fills the box with, so the input's own background does not stand
    // out.
    editPalette.setColor(QPalette::Base, Theme::surface);
    editPalette.setColor(QPalette::Text, Theme::titleText);
    editPalette.setColor(QPalette::PlaceholderText, Theme::fieldHint);
    _lineEdit->setPalette(editPalette);
    // Lets eventFilter see the input's focus changes, on which the frame's border depends.
    _lineEdit->installEventFilter(this);
    row->addWidget(_lineEdit, 1);
    _label->setBuddy(_lineEdit);
    // A click on the frame's padding focuses the input. Qt hands a focus policy on to the focus
    // proxy, so the input's own policy is set last: it must stay reachable with Tab.
    _frame->setFocusPolicy(Qt::ClickFocus);
    _frame->setFocusProxy(_lineEdit);
    setFocusProxy(_lineEdit);
    _lineEdit->setFocusPolicy(Qt::StrongFocus);

    if (_obscure) {
        _lineEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                       Qt::ImhNoAutoUppercase);
        _toggle = new QToolButton(_frame);
        _toggle->setObjectName(QStringLiteral("visibilityToggle"));
        _toggle->setAutoRaise(true);
        _toggle->setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a pointer click leaves the focus in the input.
        _toggle->setFocusPolicy(Qt::TabFocus);
        _toggle->setIconSize(QSize(Theme::fieldIconSize, Theme::fieldIconSize));
        _toggle->setFixedSize(Theme::fieldIconSize + 4, Theme::fieldIconSize + 4);
        _toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        connect(_toggle, &QToolButton::clicked, this, &CustomTextField::toggleHidden);
        row->addWidget(_toggle, 0, Qt::AlignVCenter);
    }
    // Comes after the toggle is made, so that its first icon, name and tooltip are set along with
    // the echo mode.
    applyHidden();
    column->addWidget(_frame);

    _errorLabel = TextLabel::wrapped(QString(), Theme::fieldError, this);
    _errorLabel->setObjectName(QStringLiteral("fieldError"));
    _errorLabel->setContentsMargins(Theme::fieldPadding, Theme::fieldErrorSpacing, 0, 0);
    // A hidden widget takes no room in the layout, so the field grows only once there is an error
    // to show.
    _errorLabel->hide();
    column->addWidget(_errorLabel);

    connect(_lineEdit, &QLineEdit::textChanged, this, &CustomTextField::textChanged);
    connect(_lineEdit, &QLineEdit::returnPressed, this, &CustomTextField::returnPressed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString CustomTextField::text() const
{
    return _lineEdit->text();
}

void CustomTextField::setText(const QString &text)
{
    // A changed text emits textChanged just as typing does. An error already shown stays until
    // validate or setErrorText replaces it.
    _lineEdit->setText(text);
}

QString CustomTextField::label() const
{
    return _label->text();
}

QString CustomTextField::hint() const
{
    return _lineEdit->placeholderText();
}

void CustomTextField::setValidator(Validator validator)
{
    // Not run here; it takes effect at the next validate(). An empty function accepts any text.
    _validator = std::move(validator);
}

// The validator returns no value for a valid text, which also clears an earlier error. A value
// that holds an empty string still fails the check, but shows no message.
bool CustomTextField::validate()
{
    const std::optional<QString> error = _validator ? _validator(text()) : std::nullopt;
    setErrorText(error.value_or(QString()));
    return !error.has_value();
}

bool CustomTextField::validateAll(const QList<CustomTextField *> &fields)
{
    bool valid = true;
    // Goes on after a failure so that each invalid field shows its own error: if the first of
    // three fails, the other two are still checked. Null entries are skipped, and an empty list
    // counts as valid.
    for (CustomTextField *field : fields)
        if (field && !field->validate())
            valid = false;
    return valid;
}

QString CustomTextField::errorText() const
{
    return _error;
}

void CustomTextField::setErrorText(const QString &error)
{
    // Keeps a repeated check with the same outcome from announcing the same alert again.
    if (error == _error)
        return;
    _error = error;
    _errorLabel->setText(error);
    _errorLabel->setVisible(!error.isEmpty());
    _lineEdit->setAccessibleDescription(error);
    if (!error.isEmpty()) {
        // Sent after the label has its text and is visible, so that a screen reader acting on the
        // alert finds the new message.
        QAccessibleEvent event(_errorLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    // The border depends on the error but belongs to another widget, which has to be told to
    // repaint.
    _frame->update();
}

QColor CustomTextField::borderColor() const
{
    // An error outranks focus for the colour, while borderWidth looks at focus alone; a focused
    // field with an error therefore has the wide border in the error colour.
    if (hasError())
        return Theme::error;
    return _lineEdit->hasFocus() ? Theme::brand : Theme::border;
}

qreal CustomTextField::borderWidth() const
{
    return _lineEdit->hasFocus() ? Theme::fieldFocusedBorderWidth : Theme::fieldBorderWidth;
}

void CustomTextField::toggleHidden()
{
    _hidden = !_hidden;
    applyHidden();
}

void CustomTextField::applyHidden()
{
    _lineEdit->setEchoMode(isTextHidden() ? QLineEdit::Password : QLineEdit::Normal);
    if (!_toggle)
        return;
    // An open eye offers to show the hidden text; the struck-through eye offers to hide it again.
    _toggle->setIcon(Icons::icon(_hidden ? Icons::Kind::Eye : Icons::Kind::EyeOff, Theme::fieldHint));
    // Names what a click will do, not the present state, in line with the icon.
    const QString action = _hidden ? tr("显示密码") : tr("隐藏密码");
    _toggle->setAccessibleName(action);
    _toggle->setToolTip(action);
}

bool CustomTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _frame && event->type() == QEvent::Paint) {
        paintFrame();
        // Consumes the event, so the frame's own paint handling does not run afterwards.
        return true;
    }
    // Only watched and then passed on, since the input needs these events itself. The repaint
    // happens later, when hasFocus() already gives the new state.
    if (watched == _lineEdit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _frame->update();
    return QWidget::eventFilter(watched, event);
}

// Call it only while the frame's paint event is being handled, because Qt lets a painter open on a
// widget only then.
void CustomTextField::paintFrame()
{
    QPainter painter(_frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = borderWidth();
    // The pen is centred on the path, so the box is inset by half its width. A 1.5 px border on a
    // box inset by 0.75 covers 0 to 1.5 and is not cut off at the edge.
    const QRectF box = QRectF(_frame->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, Theme::fieldRadius, Theme::fieldRadius);
    painter.fillPath(path, Theme::surface);
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(path);

    if (!_leadingIcon.isNull()) {
        const int size = Theme::fieldIconSize;
        // Starts at the same padding the row's left margin counts from, which keeps the icon clear
        // of the text. In a frame 52 px high, a 20 px icon gets y = 16.
        const QRect iconRect(Theme::fieldPadding, (_frame->height() - size) / 2, size, size);
        _leadingIcon.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
}
