/*
 * Shows a spinner and a text at the bottom of a window while a join runs. open() is the way in: it
 * clears a message strip that is in the way, then creates, places and shows the new strip and
 * starts its time limit. From then on the strip looks after itself, following the window's size
 * through an event filter and deleting itself when it is closed.
 */
#include "screens/exclusive_service/join_progress_strip.h"

#include "screens/exclusive_service/exclusive_service_style.h"
#include "utils/clock.h"
#include "utils/theme.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/common_style.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/text_label.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

JoinProgressStrip::JoinProgressStrip(QWidget *window, const QString &text)
    : QWidget(window)
{
    setObjectName(QStringLiteral("joinProgressStrip"));
    // Both ways to end the strip, the timer and a caller's close(), go through close(), so this
    // attribute alone frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(text);
    setAccessibleDescription(tr("提示消息"));
    // A message shown while the join runs (a copied code, say) appears above it.
    MessageStrip::keepAbove(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto *spinner = new BusySpinner(Theme::exclusiveProgressSpinnerPx, Theme::onBrand, this);
    spinner->setAccessibleName(text);
    _label = TextLabel::wrapped(text, 14, Theme::onBrand, this);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    layout->addWidget(_label, 1);

    _timer = new ClockTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &ClockTimer::timeout, this, &QWidget::close);
    // No layout of the window manages the strip, so it has to watch for the window's resizes
    // itself.
    window->installEventFilter(this);
}

// Returns null when context is null. The strip deletes itself once closed, so a caller that keeps
// the pointer should guard it, for example with a QPointer.
JoinProgressStrip *JoinProgressStrip::open(QWidget *context, const QString &text, std::chrono::milliseconds limit)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    // One strip at a time: this one takes the place of a message shown there.
    if (MessageStrip *previous = MessageStrip::current(context)) {
        // Hidden at once, because deleteLater() waits for the event loop and both strips would be
        // visible until then.
        previous->hide();
        previous->deleteLater();
    }
    auto *strip = new JoinProgressStrip(window, text);
    strip->place();
    strip->show();
    strip->raise();
    strip->_timer->start(limit);
    QAccessibleEvent event(strip, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    return strip;
}

QString JoinProgressStrip::text() const
{
    return _label->text();
}

void JoinProgressStrip::place()
{
    QWidget *window = parentWidget();
    const int width = window->width() - 2 * Theme::stripMargin;
    // heightForWidth() is -1 when the layout has no height that depends on the width; the size
    // hint serves then. With a margin of 20, a window 800 wide gives a strip 760 wide whose lower
    // edge is 20 above the window's.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(Theme::stripMargin, window->height() - Theme::stripMargin - height, width, height);
}

bool JoinProgressStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void JoinProgressStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::stripRadius, Theme::stripRadius);
    painter.fillPath(path, Theme::exclusiveProgressFill);
}
