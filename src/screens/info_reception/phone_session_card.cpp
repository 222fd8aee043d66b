#include "screens/info_reception/phone_session_card.h"

#include "platform/clipboard.h"

#include "models/phone_session_model.h"
#include "screens/info_reception/card_entry_effect.h"
#include "screens/info_reception/reception_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/text_label.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

QFont pixelFont(const QFont &base, int pixels, bool bold = false, qreal letterSpacing = 0.0)
{
    QFont font = base;
    font.setPixelSize(pixels);
    if (bold)
        font.setWeight(QFont::Bold);
    if (letterSpacing > 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    // Refreshed every second: a colour already set is left alone.
    const QPalette &current = widget->palette();
    if (current.isBrushSet(QPalette::Active, QPalette::WindowText) &&
        current.isBrushSet(QPalette::Active, QPalette::ButtonText) && current.color(QPalette::WindowText) == colour &&
        current.color(QPalette::ButtonText) == colour)
        return;
    QPalette palette = current;
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The height row gives its items: that of its tallest visible item, except left out.
int rowHeight(const QBoxLayout *row, const QWidget *except)
{
    int height = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (!item->isEmpty() && item->widget() != except)
            height = std::max(height, item->sizeHint().height());
    }
    return height;
}

// The size a label asks for its one line of plain text. QLabel's own size hint grows to the label's
// minimum size, so once the label is held at a size it no longer tells.
QSize naturalSize(const QLabel *label)
{
    const QRect text = label->fontMetrics().boundingRect(
        QRect(0, 0, 2000, 2000), int(label->alignment() & ~Qt::AlignVertical_Mask), label->text());
    const QMargins margins = label->contentsMargins();
    const int margin = 2 * label->margin();
    return {text.width() + margins.left() + margins.right() + margin,
            text.height() + margins.top() + margins.bottom() + margin};
}

// Holds label at the size the row would give it: its text's width, the row's height.
void holdAtRowSize(QLabel *label, const QBoxLayout *row)
{
    const QSize natural = naturalSize(label);
    label->setFixedSize(natural.width(), std::max(natural.height(), rowHeight(row, label)));
}

// A text of the bottom row that changes every second (the countdown, the lock's seconds). Every
// QLabel::setText() asks the layouts above for room, and with a list of cards that relaid the whole
// list (each card's height for its width) every second. Held at the size the row gives it, the
// label keeps a new text of the same size to itself; one of another size is laid out as before.
void setTickingText(QLabel *label, const QBoxLayout *row, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    holdAtRowSize(label, row);
}

// A flat tool button of the card: no frame, a faint tint of its text colour under the pointer and
// while it has focus.
QToolButton *makeToolButton(Icons::Kind kind, const QString &name, const QColor &colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setIcon(Icons::icon(kind, colour));
    button->setIconSize(QSize(Theme::numberCardCopyIconPx, Theme::numberCardCopyIconPx));
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click copies without taking the focus (and its tint) from elsewhere.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; color: %2; }"
                       "QToolButton:hover, QToolButton:focus { background: %3; }")
            .arg(QString::number(Theme::numberCardControlRadius), Colors::css(colour),
                 Colors::css(Colors::withAlpha(colour, Theme::numberCardControlHover))));
    return button;
}

// A one-pixel row that the card paints as a divider. It paints nothing itself: an opaque child
// would be drawn apart from the card and stay in place under the entry animation.
QWidget *makeDivider(QWidget *parent)
{
    auto *divider = new QWidget(parent);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("divider"));
    return divider;
}

} // namespace

PhoneSessionCard::PhoneSessionCard(std::shared_ptr<PhoneSession> session, QWidget *parent)
    : QFrame(parent)
    , _session(std::move(session))
{
    Q_ASSERT(_session);
    setFrameShape(QFrame::NoFrame);
    // The height follows the width: a long SMS wraps and makes the card taller.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    buildLayout();

    _entryAnimation = new QVariantAnimation(this);
    _entryAnimation->setStartValue(0.0);
    _entryAnimation->setEndValue(1.0);
    _entryAnimation->setDuration(int(Theme::numberCardEntryDuration.count()));
    connect(_entryAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (_entryEffect)
            _entryEffect->setProgress(value.toReal());
    });
    connect(_entryAnimation, &QVariantAnimation::finished, this, &PhoneSessionCard::finishEntryAnimation);

    refresh();
}

void PhoneSessionCard::buildLayout()
{
    const QFont base = font();
    const QFont text = pixelFont(base, Theme::numberCardTextPx);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::numberCardShadowSide + Theme::numberCardPadding,
                              Theme::numberCardShadowTop + Theme::numberCardPadding,
                              Theme::numberCardShadowSide + Theme::numberCardPadding,
                              Theme::numberCardShadowBottom + Theme::numberCardPadding);
    outer->setSpacing(Theme::numberCardSpacing);

    // Project name: one line, cut with an ellipsis when it is wider than the card.
    _title =
        TextLabel::create(QString(), pixelFont(base, Theme::numberCardTitlePx, true), Theme::numberCardTitle, this);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _title->installEventFilter(this);
    outer->addWidget(_title);
    outer->addWidget(makeDivider(this));

    // Number and its copy button.
    auto *numberRow = new QHBoxLayout;
    numberRow->setSpacing(Theme::numberCardRowGap);
    _number = TextLabel::create(_session->phoneInfo.number,
                                pixelFont(base, Theme::numberCardNumberPx, true, Theme::numberCardNumberSpacing),
                                Theme::numberCardTitle, this);
    _number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _copyNumber = makeToolButton(Icons::Kind::Copy, tr("复制"), Theme::numberCardLabel, this);
    _copyNumber->setFixedSize(Theme::numberCardCopySize, Theme::numberCardCopySize);
    connect(_copyNumber, &QToolButton::clicked, this,
            [this] { copyToClipboard(_session->phoneInfo.number, tr("已复制"), Clipboard::Kind::Plain); });
    numberRow->addWidget(_number);
    numberRow->addWidget(_copyNumber);
    numberRow->addStretch(1);
    outer->addLayout(numberRow);

    // Origin.
    auto *originRow = new QHBoxLayout;
    originRow->setSpacing(Theme::numberCardRowGap);
    originRow->addWidget(TextLabel::create(tr("归属地:"), text, Theme::numberCardLabel, this));
    _origin = TextLabel::create(QString(), text, Theme::numberCardValue, this);
    _origin->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    originRow->addWidget(_origin, 1);
    outer->addLayout(originRow);

    // The SMS box: the text and the code.
    _box = new QWidget(this);
    auto *box = new QVBoxLayout(_box);
    box->setContentsMargins(Theme::numberCardBox.margins());
    box->setSpacing(Theme::numberCardBoxSpacing);

    auto *contentRow = new QHBoxLayout;
    contentRow->setSpacing(Theme::numberCardRowGap);
    contentRow->addWidget(TextLabel::create(tr("短信内容:"), text, Theme::numberCardLabel, _box), 0, Qt::AlignTop);
    _content = TextLabel::create(QString(), text, Theme::numberCardValue, _box);
    // Ignored: a long SMS never widens the card; setWordWrap() afterwards, as it marks the policy
    // height-for-width.
    _content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _content->setWordWrap(true);
    _content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contentRow->addWidget(_content, 1);
    box->addLayout(contentRow);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(Theme::numberCardRowGap);
    codeRow->addWidget(TextLabel::create(tr("验证码:"), text, Theme::numberCardLabel, _box));
    _code = TextLabel::create(QString(), pixelFont(base, Theme::numberCardCodePx, true, Theme::numberCardCodeSpacing),
                              Theme::numberCardLabel, _box);
    _code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextLabel::fitWithin(_code);
    codeRow->addWidget(_code);
    _copyCode = makeToolButton(Icons::Kind::Copy, tr("复制验证码"), Theme::numberCardLabel, _box);
    _copyCode->setFixedSize(Theme::numberCardCopySize, Theme::numberCardCopySize);
    connect(_copyCode, &QToolButton::clicked, this, [this] {
        if (_session->hasReceivedCode())
            copyToClipboard(*_session->code, tr("验证码已复制"), Clipboard::Kind::Private);
    });
    codeRow->addWidget(_copyCode);
    _badge = TextLabel::create(tr("查询中..."), pixelFont(base, Theme::numberCardBadgePx, true),
                               Theme::numberCardBadgeText, _box);
    _badge->setContentsMargins(Theme::numberCardRowGap, Theme::numberCardBadgePadding, Theme::numberCardRowGap,
                               Theme::numberCardBadgePadding);
    codeRow->addWidget(_badge);
    codeRow->addStretch(1);
    box->addLayout(codeRow);
    // Under the code while the number's release with it is tried again.
    _retry = TextLabel::create(tr("释放失败，正在重试"), text, Theme::error, _box);
    _retry->setWordWrap(true);
    _retry->setVisible(false);
    box->addWidget(_retry);
    outer->addWidget(_box);

    outer->addWidget(makeDivider(this));

    // Actions on the left, lock text, status icon and countdown on the right.
    auto *bottom = new QHBoxLayout;
    _bottomRow = bottom;
    bottom->setSpacing(Theme::numberCardRowGap);
    _release = new CustomButton(tr("释放"), ButtonType::primary, this);
    _release->setButtonSize(ButtonSize::small);
    _release->setTone(ButtonTone::warning);
    connect(_release, &QAbstractButton::clicked, this, &PhoneSessionCard::releaseRequested);
    _blacklist = new CustomButton(tr("拉黑"), ButtonType::primary, this);
    _blacklist->setButtonSize(ButtonSize::small);
    _blacklist->setTone(ButtonTone::danger);
    connect(_blacklist, &QAbstractButton::clicked, this, &PhoneSessionCard::blacklistRequested);
    _feedback = makeToolButton(Icons::Kind::Help, tr("问题反馈"), Theme::numberCardLabel, this);
    _feedback->setText(tr("问题反馈"));
    _feedback->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _feedback->setFont(text);
    _feedback->setFixedHeight(Theme::buttonSmallHeight);
    connect(_feedback, &QToolButton::clicked, this, &PhoneSessionCard::feedbackRequested);
    bottom->addWidget(_release);
    bottom->addWidget(_blacklist);
    bottom->addWidget(_feedback);
    bottom->addStretch(1);

    _lock = TextLabel::create(QString(), text, Theme::numberCardLabel, this);
    _lock->installEventFilter(this);
    _statusIcon = new QLabel(this);
    _statusIcon->setFixedSize(Theme::numberCardStatusIconPx, Theme::numberCardStatusIconPx);
    _time = TextLabel::create(QString(), pixelFont(base, Theme::numberCardTimePx, true), Theme::numberCardLabel, this);
    _time->installEventFilter(this);
    bottom->addWidget(_lock);
    bottom->addSpacing(Theme::numberCardRowGap);
    bottom->addWidget(_statusIcon);
    bottom->addWidget(_time);
    outer->addLayout(bottom);
}

const std::shared_ptr<PhoneSession> &PhoneSessionCard::session() const
{
    return _session;
}

void PhoneSessionCard::refresh()
{
    const PhoneSession &session = *_session;
    // A text without a code is a received SMS as much as a code is.
    const bool received = session.hasSms();
    const bool hasCode = session.hasReceivedCode();

    updateTitle();
    _number->setText(session.phoneInfo.number);
    const QString name = session.projectName + QLatin1Char(' ') + session.phoneInfo.number;
    if (accessibleName() != name)
        setAccessibleName(name);

    const bool hasContent = session.content && !session.content->isEmpty();
    _content->setText(hasContent ? *session.content : tr("等待接收..."));

    _code->setText(hasCode ? *session.code : QStringLiteral("******"));
    setTextColour(_code, hasCode ? Theme::numberCardSuccessText : Theme::numberCardLabel);
    _copyCode->setVisible(hasCode);
    _retry->setVisible(session.retryingRelease);
    const bool badgeShown = _badge->isVisibleTo(this);
    _badge->setVisible(!received);

    // Release and blacklist are for numbers still waiting, only after the first seconds, and one
    // operation at a time: the one on its way shows it is busy.
    const bool busy = session.isOperationOut();
    const bool operable = !received && !busy && session.canOperateButtons();
    _release->setLoading(busy && session.operation == PhoneSession::Operation::Release);
    _blacklist->setLoading(busy && session.operation == PhoneSession::Operation::Blacklist);
    _release->setEnabled(operable);
    _blacklist->setEnabled(operable);
    const QString busyText = busy ? tr("正在处理，请稍候") : QString();
    for (CustomButton *button : {_release, _blacklist})
        if (button->accessibleDescription() != busyText)
            button->setAccessibleDescription(busyText);
    _feedback->setVisible(hasCode && _feedbackAvailable);

    const bool locked = !received && !session.canOperateButtons();
    const std::int64_t wait =
        std::clamp<std::int64_t>(PhoneSession::lockSeconds - session.elapsedSeconds(), 1, PhoneSession::lockSeconds);
    setTickingText(_lock, _bottomRow, locked ? tr("%1秒后可操作").arg(wait) : QString());
    _lock->setVisible(locked);

    const std::int64_t remaining = session.remainingSeconds();
    setTickingText(_time, _bottomRow, formatRemainingTime(remaining));
    const Status status = received             ? Status::Received
                          : session.isExpired() ? Status::Expired
                          : remaining > 60      ? Status::Running
                                                : Status::LastMinute;
    applyStatus(status);
    // The card itself paints the frame, the SMS box and the badge's tint; its labels and buttons
    // repaint themselves as they change. Of what a refresh changes, only the badge coming or going
    // touches the card's own painting.
    if (_badge->isVisibleTo(this) != badgeShown)
        update();
}

void PhoneSessionCard::applyStatus(Status status)
{
    if (_status == status)
        return;
    _status = status;
    Icons::Kind kind = Icons::Kind::Timer;
    QColor iconColour = Theme::numberCardLabel;
    QColor timeColour = Theme::numberCardLabel;
    QString name = tr("剩余时间");
    switch (status) {
    case Status::Received:
        kind = Icons::Kind::CheckCircle;
        iconColour = timeColour = Theme::numberCardSuccessText;
        name = tr("已收到");
        break;
    case Status::Expired:
        kind = Icons::Kind::TimeUp;
        iconColour = timeColour = Theme::numberCardDangerText;
        name = tr("已过期");
        break;
    case Status::Running:
        break;
    case Status::LastMinute:
        timeColour = Theme::numberCardDangerText;
        break;
    }
    const int px = Theme::numberCardStatusIconPx;
    _statusIcon->setPixmap(Icons::icon(kind, iconColour).pixmap(QSize(px, px), devicePixelRatioF()));
    _statusIcon->setAccessibleName(name);
    setTextColour(_time, timeColour);
}

void PhoneSessionCard::updateTitle()
{
    const QString &name = _session->projectName;
    const int width = std::max(0, _title->width());
    // Eliding lays the name out; refreshed every second, it is done again only when the name, the
    // width or the font has changed.
    if (_titleFit && _titleFit->name == name && _titleFit->width == width && _titleFit->font == _title->font())
        return;
    _titleFit = TitleFit{name, width, _title->font()};
    const QString shown = _title->fontMetrics().elidedText(name, Qt::ElideRight, width);
    _title->setText(shown);
    // The whole name stays readable: for assistive technology always, on the screen as a tooltip.
    _title->setAccessibleName(name);
    TextLabel::setToolTip(_title, shown == name ? QString() : name);
}

void PhoneSessionCard::announceArrival()
{
    QLabel *spoken = _session->hasReceivedCode() ? _code : _content;
    spoken->setAccessibleDescription(_session->copiedOnArrival ? tr("新验证码，已复制") : tr("新验证码"));
    QAccessibleEvent event(spoken, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void PhoneSessionCard::setOriginText(const QString &text)
{
    _origin->setText(text);
}

void PhoneSessionCard::setHighlighted(bool highlighted)
{
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    setAccessibleDescription(highlighted ? tr("当前号码") : QString());
    update();
}

bool PhoneSessionCard::isHighlighted() const
{
    return _highlighted;
}

void PhoneSessionCard::setFeedbackAvailable(bool available)
{
    _feedbackAvailable = available;
    refresh();
}

QAbstractAnimation *PhoneSessionCard::entryAnimation() const
{
    return _entryAnimation;
}

void PhoneSessionCard::startEntryAnimation()
{
    if (!_entryEffect) {
        _entryEffect = new CardEntryEffect(this);
        setGraphicsEffect(_entryEffect); // the card owns and deletes it
    }
    _entryEffect->setProgress(0.0);
    _entryAnimation->stop();
    _entryAnimation->start();
}

void PhoneSessionCard::finishEntryAnimation()
{
    // Without the effect the card paints straight onto its parent again, as any widget does.
    setGraphicsEffect(nullptr);
    _entryEffect = nullptr;
}

QString PhoneSessionCard::formatRemainingTime(std::int64_t seconds)
{
    if (seconds <= 0)
        return tr("已收到");
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void PhoneSessionCard::copyToClipboard(const QString &text, const QString &message, Clipboard::Kind kind)
{
    // A code stays out of clipboard histories; the number is an ordinary copy.
    if (Clipboard::copy(text, kind)) {
        MessageStrip::showMessage(this, tr("复制失败，请重试"), MessageStrip::Kind::Error,
                                  Theme::numberCardCopiedDuration);
        return;
    }
    MessageStrip::showMessage(this, message, MessageStrip::Kind::Success, Theme::numberCardCopiedDuration);
}

bool PhoneSessionCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _title && event->type() == QEvent::Resize)
        updateTitle();
    // A new font gives the ticking texts another size.
    if ((watched == _time || watched == _lock) && event->type() == QEvent::FontChange)
        holdAtRowSize(static_cast<QLabel *>(watched), _bottomRow);
    return QFrame::eventFilter(watched, event);
}

void PhoneSessionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(Theme::numberCardShadowSide, Theme::numberCardShadowTop,
                                                 -Theme::numberCardShadowSide, -Theme::numberCardShadowBottom);
    const qreal radius = Theme::numberCardRadius;

    // Soft shadow: rings growing outwards, a little lower than the frame.
    const QColor shadow = _highlighted ? Theme::numberCardHighlightShadow : Theme::numberCardShadow;
    const int offset = Theme::numberCardShadowOffset;
    for (int i = Theme::numberCardShadowLayers; i > 0; --i) {
        QPainterPath ring;
        ring.addRoundedRect(frame.adjusted(-i, -i + offset, i, i + offset), radius + i, radius + i);
        painter.fillPath(ring, shadow);
    }

    // Fill and border; the border lies inside the frame, so both widths end at the same edge.
    const qreal width = _highlighted ? Theme::numberCardHighlightBorderWidth : Theme::numberCardBorderWidth;
    const QRectF inner = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath shape;
    shape.addRoundedRect(inner, radius - width / 2, radius - width / 2);
    const QColor fill = _highlighted
                            ? Colors::over(Colors::withAlpha(Theme::brand, Theme::numberCardHighlightTint), Theme::surface)
                            : Theme::numberCardFill;
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(_highlighted ? Theme::numberCardHighlightBorder : Theme::numberCardBorder, width));

    const auto dividers = findChildren<QWidget *>(QStringLiteral("divider"), Qt::FindDirectChildrenOnly);
    for (const QWidget *divider : dividers)
        painter.fillRect(divider->geometry(), Theme::numberCardDivider);

    // The SMS box and the badge's tint.
    QPainterPath box;
    box.addRoundedRect(QRectF(_box->geometry()), Theme::numberCardBox.radius, Theme::numberCardBox.radius);
    painter.fillPath(box, Theme::numberCardBox.fill);
    if (_badge->isVisibleTo(this)) {
        QPainterPath badge;
        badge.addRoundedRect(QRectF(_badge->geometry().translated(_box->pos())), Theme::numberCardBadgeRadius,
                             Theme::numberCardBadgeRadius);
        painter.fillPath(badge, Colors::withAlpha(Theme::brand, Theme::numberCardBadgeTint));
    }
}
