/*
 * Shows one floating message at the bottom of a window. showMessage hides the strip already there,
 * builds a new one as a direct child of the window, places it and starts a timer whose timeout
 * closes and thereby deletes it. An event filter on the window places the strip again after each
 * resize. current finds the strip through its object name, and place keeps it above visible
 * siblings marked by keepAbove.
 */
#include "widgets/common/message_strip.h"

#include "utils/clock.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"

#include "widgets/common/icons.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
const char *kStripName = "messageStrip";
const char *kKeepAboveProperty = "velmoraStripsKeepAbove";
} // namespace

MessageStrip::MessageStrip(QWidget *window, const QString &text, Kind kind)
    : QWidget(window)
    , _kind(kind)
{
    setObjectName(QString::fromLatin1(kStripName));
    // Closing is what frees the strip, so the timer only needs to call close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(text);
    setAccessibleDescription(tr("提示消息"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    // Indexed by int(kind), so the order must follow the Kind enum: Notice is 3 and picks Info.
    static constexpr Icons::Kind icons[] = {Icons::Kind::CheckCircle, Icons::Kind::ErrorOutline, Icons::Kind::Warning,
                                            Icons::Kind::Info};
    _icon = new QLabel(this);
    _icon->setAccessibleName(QString());
    _icon->setFixedSize(Theme::stripIconSize, Theme::stripIconSize);
    _icon->setPixmap(Icons::icon(icons[int(kind)], Theme::onBrand)
                         .pixmap(QSize(Theme::stripIconSize, Theme::stripIconSize), window->devicePixelRatioF()));
    _label = new QLabel(text, this);
    _label->setObjectName(QStringLiteral("messageStripText"));
    // Messages quote the server and the user: never read as rich text.
    _label->setTextFormat(Qt::PlainText);
    // Wrapping makes the height depend on the width, so place has to ask heightForWidth.
    _label->setWordWrap(true);
    _label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_icon, 0, Qt::AlignTop);
    layout->addWidget(_label, 1);

    _timer = new ClockTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &ClockTimer::timeout, this, &QWidget::close);
    window->installEventFilter(this);
}

MessageStrip *MessageStrip::showMessage(QWidget *context, const QString &text, Kind kind,
                                        std::chrono::milliseconds duration)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    if (MessageStrip *previous = current(context)) {
        // Hidden now, deleted later: current skips hidden strips, and deleteLater lets a call
        // still running in the old strip finish.
        previous->hide();
        previous->deleteLater();
    }
    auto *strip = new MessageStrip(window, text, kind);
    strip->place();
    strip->show();
    strip->raise();
    strip->_timer->start(duration);
    QAccessibleEvent event(strip, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    return strip;
}

MessageStrip *MessageStrip::current(QWidget *context)
{
    if (!context)
        return nullptr;
    const auto strips =
        context->window()->findChildren<MessageStrip *>(QString::fromLatin1(kStripName), Qt::FindDirectChildrenOnly);
    for (MessageStrip *strip : strips)
        if (strip->isVisible())
            return strip;
    return nullptr;
}

QString MessageStrip::text() const
{
    return _label->text();
}

QColor MessageStrip::color() const
{
    switch (_kind) {
    case Kind::Success:
        return Theme::stripSuccess;
    case Kind::Error:
        return Theme::error;
    case Kind::Warning:
        return Theme::stripWarning;
    case Kind::Notice:
        return Theme::stripNotice;
    }
    // Only a value outside the enum gets here.
    return Theme::error;
}

// place looks at direct children of the window only, so the mark has no effect on a widget nested
// deeper.
void MessageStrip::keepAbove(QWidget *widget)
{
    widget->setProperty(kKeepAboveProperty, true);
}

void MessageStrip::place()
{
    QWidget *window = parentWidget();
    const int width = window->width() - 2 * Theme::stripMargin;
    // heightForWidth gives -1 when the height does not depend on the width; the size hint then
    // stands in.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    int bottom = window->height() - Theme::stripMargin;
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The topmost marked child sets the limit: in a window 600 high, with margin 20 and spacing 8,
    // one at y 540 gives min(580, 532) = 532 for the strip's bottom edge.
    for (QWidget *child : children)
        if (child != this && child->isVisible() && child->property(kKeepAboveProperty).toBool())
            bottom = qMin(bottom, child->y() - Theme::stripSpacing);
    setGeometry(Theme::stripMargin, bottom - height, width, height);
}

bool MessageStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void MessageStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::stripRadius, Theme::stripRadius);
    painter.fillPath(path, color());
}
