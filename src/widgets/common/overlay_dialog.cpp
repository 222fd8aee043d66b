/*
 * Runs a modal-looking dialog inside an existing window and hands its result to coroutines. open()
 * covers the window, starts the fade and scale animations and installs an application-wide event
 * filter; the animations write _scale and _opacity, which feed both the panel's graphics effect
 * and the backdrop and shadow painted here. Escape, backdrop clicks, close events and the host's
 * destruction lead to done(), which undoes what open() set up, returns the focus and completes the
 * shared result state. Waiting coroutines hold that state themselves, so they can resume after the
 * dialog is deleted.
 */
#include "widgets/common/overlay_dialog.h"

#include "utils/colors.h"
#include "utils/easing.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/icon_label.h"
#include "widgets/common/text_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <coroutine>
#include <vector>

// The result shared between the dialog and the flows awaiting it; it outlives the dialog.
struct OverlayDialog::ResultState
{
    // Turns true once and stays so. It also serves as the dialog's own "finished" flag, through
    // isFinished().
    bool completed = false;
    int value = OverlayDialog::Rejected;
    // Suspended flows in the order they began to wait; several may await the same dialog.
    std::vector<std::coroutine_handle<>> waiters;

    // The first result wins: after done(Accepted), the destructor's complete(Rejected) returns
    // early and value stays Accepted.
    void complete(int result)
    {
        if (completed)
            return;
        completed = true;
        value = result;
        // The exchange empties the list, so each handle is resumed only once. The application
        // object is the context of the queued call because the dialog may be deleted before the
        // call is delivered.
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
            // Resumed from the event loop, never from inside the dialog's own closing.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }
};

namespace {

// Connects co_await to ResultState. A completed state is ready at once and never suspends;
// otherwise the coroutine's handle is stored until complete() schedules it, and await_resume()
// then reads the value.
class ResultAwaiter
{
public:
    explicit ResultAwaiter(std::shared_ptr<OverlayDialog::ResultState> state)
        : _state(std::move(state))
    {}
    bool await_ready() const noexcept { return _state->completed; }
    void await_suspend(std::coroutine_handle<> waiter) { _state->waiters.push_back(waiter); }
    int await_resume() const noexcept { return _state->value; }

private:
    // Shared ownership keeps the value readable while the flow is suspended, even when the dialog
    // has been deleted meanwhile.
    std::shared_ptr<OverlayDialog::ResultState> _state;
};

// The panel. It takes every pointer press inside it, so only presses on the backdrop reach the
// dialog.
class Panel : public QWidget
{
public:
    using QWidget::QWidget;

    // setUpPanel() overwrites this with the style's corner radius; the dialog's shadow reads it
    // too, so that both outlines match.
    int radius = Theme::overlayPanelRadius;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, Theme::surface);
    }
    // Accepting stops the event from propagating to the dialog, including presses that a label or
    // other child of the panel ignored.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// Scales the panel around its centre and fades it while the dialog opens.
class PanelEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    // The bounding rectangle depends on the scale, so it is refreshed before the repaint is
    // requested.
    void setScaleAndOpacity(qreal scale, qreal opacity)
    {
        _scale = scale;
        _opacity = opacity;
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // An elastic curve overshoots: leave room for a panel larger than itself.
        const qreal scale = qMax<qreal>(1.0, _scale);
        // For a 200 x 100 panel at scale 1.1 this gives 220 x 110 around the same centre: 10 px
        // more at each side, 5 px more above and below.
        QRectF scaled(0, 0, rect.width() * scale, rect.height() * scale);
        scaled.moveCenter(rect.center());
        return scaled;
    }

protected:
    void draw(QPainter *painter) override
    {
        if (_scale <= 0.001 || _opacity <= 0.0)
            return;
        // sourcePixmap() renders the panel with its children into one pixmap, so they fade and
        // scale as a single picture; offset is where that pixmap's top left corner belongs.
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF center = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * _opacity);
        // Moving the centre to the origin, scaling and moving back keeps the centre fixed; scaling
        // alone would make the panel grow from the origin of the coordinates.
        painter->translate(center);
        painter->scale(_scale, _scale);
        painter->translate(-center);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal _scale = 0.0;
    qreal _opacity = 0.0;
};

// Every overlay dialog is described as a dialog.
QAccessibleInterface *accessibleFactory(const QString &, QObject *object)
{
    // A null return for other objects lets Qt go on to its other accessibility factories.
    if (auto *dialog = qobject_cast<OverlayDialog *>(object))
        return new QAccessibleWidget(dialog, QAccessible::Dialog);
    return nullptr;
}

} // namespace

// The values are positional and must follow the order of Entrance's fields: fade duration and
// curve, scale duration and curve, then the starting scale.
OverlayDialog::Entrance OverlayDialog::defaultEntrance()
{
    return Entrance{Theme::overlayFadeDuration, Easing::easeInOut(), Theme::overlayScaleDuration, Easing::standard(),
                    Theme::overlayScaleFrom};
}

// The parent is the host's top-level window, not the host, so that the dialog can cover the whole
// window. The host's own destruction therefore has to be watched separately, below.
OverlayDialog::OverlayDialog(QWidget *host, Options options)
    : QWidget(host ? host->window() : nullptr)
    , _options(options)
    , _entrance(defaultEntrance())
    , _state(std::make_shared<ResultState>())
    , _host(host)
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first dialog and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // An explicit hide() keeps the dialog hidden if its parent window is shown later; only open()
    // brings it up.
    hide();

    _panel = new Panel(this);
    _panelEffect = new PanelEffect(_panel);
    _panel->setGraphicsEffect(_panelEffect);
    _panelEffect->setEnabled(false);

    _scaleAnimation = new QVariantAnimation(this);
    _scaleAnimation->setStartValue(0.0);
    _scaleAnimation->setEndValue(1.0);
    // Maps progress to scale: with scaleFrom 0.8, progress 0.5 gives 0.8 + 0.2 * 0.5 = 0.9. A
    // curve that overshoots to 1.1 gives 1.02.
    connect(_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = _entrance.scaleFrom + (1.0 - _entrance.scaleFrom) * value.toReal();
        updatePanelEffect();
    });
    // The last valueChanged arrives while the animation still counts as running, so the effect can
    // only be switched off from finished. The later of the two animations to end does it.
    connect(_scaleAnimation, &QVariantAnimation::finished, this, &OverlayDialog::updatePanelEffect);

    _fadeAnimation = new QVariantAnimation(this);
    _fadeAnimation->setStartValue(0.0);
    _fadeAnimation->setEndValue(1.0);
    connect(_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _opacity = value.toReal();
        updatePanelEffect();
    });
    connect(_fadeAnimation, &QVariantAnimation::finished, this, &OverlayDialog::updatePanelEffect);

    if (host)
        connect(host, &QObject::destroyed, this, [this] {
            // The widget to return to may be part of the host that is going away, so no focus is
            // given back here.
            _returnFocus = nullptr;
            done(Rejected);
        });
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
}

OverlayDialog::~OverlayDialog()
{
    // Gone with its window, or deleted while open: the awaiting flows still get their answer.
    _state->complete(Rejected);
}

QSize OverlayDialog::panelSizeFor(const QSize &windowSize) const
{
    const int margin = Theme::overlayWindowMargin;
    // The space left inside the margins, never negative in a tiny window. With a margin of 20, a
    // window 300 wide leaves 260, and a panel fixed at 400 gets 260.
    const QSize room(qMax(0, windowSize.width() - 2 * margin), qMax(0, windowSize.height() - 2 * margin));
    if (_panelWidth > 0) {
        const int width = qMin(_panelWidth, room.width());
        const QLayout *layout = _panel->layout();
        // Wrapped text needs more height at a smaller width, so the height is asked for at the
        // width already limited to the room.
        const int height = !layout                        ? _panel->sizeHint().height()
                           : layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                         : layout->totalSizeHint().height();
        return QSize(width, qMin(height, room.height()));
    }
    // Limiting the width can make wrapped content taller than its size hint, so the height is
    // worked out again for the final width.
    QSize size = _panel->sizeHint().boundedTo(room);
    if (_panel->hasHeightForWidth())
        size.setHeight(qMin(room.height(), _panel->heightForWidth(size.width())));
    return size;
}

QVBoxLayout *OverlayDialog::setUpPanel(const DialogStyle &style)
{
    setPanelWidth(style.width);
    static_cast<Panel *>(_panel)->radius = style.radius;
    // Constructing the layout with _panel installs it there. A widget takes only one layout, so
    // this must be called once per dialog.
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(style.margins());
    column->setSpacing(style.spacing);
    return column;
}

QLabel *OverlayDialog::addTitleRow(QVBoxLayout *column, const DialogStyle &style, const QString &title,
                                   Icons::Kind icon, const QColor &colour, const QString &iconName)
{
    // The icon first: assistive technology meets it before the title, as the eye does.
    QLabel *iconLabel = IconLabel::create(icon, colour, style.titleIconPx, _panel);
    iconLabel->setAccessibleName(iconName);
    QLabel *titleLabel = TextLabel::wrapped(title, style.title, _panel);
    auto *row = new QHBoxLayout;
    row->setSpacing(style.titleIconSpacing);
    row->addWidget(iconLabel);
    // The stretch factor gives the title all the width the icon leaves, which is the width its
    // text wraps at.
    row->addWidget(titleLabel, 1);
    column->addLayout(row);
    return titleLabel;
}

QRect OverlayDialog::panelGeometry() const
{
    const QSize panel = panelSizeFor(size());
    // Centres the panel: 400 x 200 in a 1000 x 600 dialog is placed at (300, 200).
    return QRect(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2), panel);
}

void OverlayDialog::updatePanelGeometry()
{
    _panel->setGeometry(panelGeometry());
    update();
}

void OverlayDialog::open()
{
    if (isFinished())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Focus already inside the dialog is not remembered, since it would be hidden when the focus
    // is to be returned.
    if (focus && focus != this && !isAncestorOf(focus))
        _returnFocus = focus;
    // The window may have been resized since construction; resizes are followed only once the
    // filter below is installed.
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
    qApp->installEventFilter(this);
    show();
    raise();
    updatePanelGeometry();

    _fadeAnimation->setDuration(int(_entrance.fadeDuration.count()));
    _fadeAnimation->setEasingCurve(_entrance.fadeCurve);
    _scaleAnimation->setDuration(int(_entrance.scaleDuration.count()));
    _scaleAnimation->setEasingCurve(_entrance.scaleCurve);
    // The starting values are set before the animations run, so the first paint shows the
    // beginning of the entrance and not a full-size panel.
    _scale = _entrance.scaleFrom;
    _opacity = 0.0;
    updatePanelEffect();
    _scaleAnimation->start();
    _fadeAnimation->start();
    focusInside(Qt::OtherFocusReason);

    QAccessibleEvent shown(this, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&shown);
}

bool OverlayDialog::isOpening() const
{
    return _scaleAnimation->state() == QAbstractAnimation::Running ||
           _fadeAnimation->state() == QAbstractAnimation::Running;
}

bool OverlayDialog::isFinished() const
{
    return _state->completed;
}

void OverlayDialog::done(int result)
{
    if (isFinished())
        return;
    qApp->removeEventFilter(this);
    _scaleAnimation->stop();
    _fadeAnimation->stop();
    QWidget *focus = QApplication::focusWidget();
    // Must be read before hide(), which moves the focus away. No focus at all counts as inside; if
    // the user has moved on to another widget, the focus is left there.
    const bool focusWasInside = !focus || focus == this || isAncestorOf(focus);
    if (isVisible()) {
        QAccessibleEvent ended(this, QAccessible::DialogEnd);
        QAccessible::updateAccessibility(&ended);
    }
    hide();
    // Back to where the user was, with a visible focus ring when the dialog was left by keyboard.
    if (focusWasInside && _returnFocus && _returnFocus->isVisible() && _returnFocus->isEnabled())
        _returnFocus->setFocus(_keyboardInput ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // The state is completed before closed is emitted, so slots already see isFinished() as true.
    // deleteLater() keeps the dialog alive while they run.
    _state->complete(result);
    emit closed(result);
    deleteLater();
}

QCoro::Task<int> OverlayDialog::result()
{
    // Only the shared state is read after the suspension: the dialog is gone by then.
    std::shared_ptr<ResultState> state = _state;
    co_return co_await ResultAwaiter(std::move(state));
}

QWidget *OverlayDialog::initialFocusWidget() const
{
    const QList<QWidget *> chain = focusChain();
    return chain.isEmpty() ? nullptr : chain.first();
}

QList<QWidget *> OverlayDialog::focusChain() const
{
    QList<QWidget *> chain;
    // Qt's focus chain is a ring through the whole window, so the walk ends when it comes back to
    // the dialog. Widgets that accept focus only by click lack the TabFocus bit and are left out.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (_panel->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    return chain;
}

void OverlayDialog::focusInside(Qt::FocusReason reason)
{
    // With nothing focusable in the panel the dialog takes the focus itself, so Escape still
    // arrives at keyPressEvent().
    if (QWidget *target = initialFocusWidget())
        target->setFocus(reason);
    else
        setFocus(reason);
}

bool OverlayDialog::isTopmost() const
{
    // Children are kept in stacking order: the last open dialog of the window is on top.
    const QWidget *window = parentWidget();
    if (!window)
        return true;
    const auto dialogs = window->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly);
    // Searched from the top down, passing over dialogs not yet opened or already finished; the
    // first open one decides.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
        if ((*it)->isVisible() && !(*it)->isFinished())
            return *it == this;
    return true;
}

void OverlayDialog::updatePanelEffect()
{
    // Once open, the panel is drawn directly again.
    _panelEffect->setEnabled(isOpening() || !qFuzzyCompare(_scale, 1.0) || _opacity < 1.0);
    static_cast<PanelEffect *>(_panelEffect)->setScaleAndOpacity(_scale, _opacity);
    // The backdrop and shadow are painted by the dialog, not by the effect, so they need their own
    // repaint.
    update();
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application while the dialog is open.
    switch (event->type()) {
    // resizeEvent() then centres the panel again.
    case QEvent::Resize:
        if (watched == parentWidget())
            setGeometry(parentWidget()->rect());
        break;
    case QEvent::KeyPress:
        // Remembers the latest kind of input anywhere in the application; done() uses it to choose
        // the focus reason.
        _keyboardInput = true;
        break;
    case QEvent::MouseButtonPress:
        _keyboardInput = false;
        break;
    case QEvent::FocusIn: {
        // The focus stays inside: a widget beneath that takes it (a shortcut, a programme's
        // setFocus) gives it back to the dialog on top.
        auto *widget = qobject_cast<QWidget *>(watched);
        // Focus in another top-level window is left alone, and only the topmost dialog reacts, so
        // stacked dialogs do not fight over the focus.
        if (widget && widget != this && !isAncestorOf(widget) && widget->window() == window() && isVisible() &&
            isTopmost()) {
            bool inOtherDialog = false;
            // A widget within any overlay dialog may keep the focus. The return is queued so that
            // the focus does not change again while this change is still being delivered.
            for (QWidget *w = widget; w && !inOtherDialog; w = w->parentWidget())
                inOtherDialog = qobject_cast<OverlayDialog *>(w) != nullptr;
            if (!inOtherDialog)
                QMetaObject::invokeMethod(
                    this, [this] { focusInside(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _panel->setGeometry(panelGeometry());
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Colors::withAlpha(Theme::scrim, Theme::overlayScrimOpacity * _opacity));
    if (_scale <= 0.001)
        return;

    // The panel's shadow, scaled with the panel.
    const QRectF panel = QRectF(_panel->geometry());
    // The same scaling about the panel's centre as in PanelEffect::draw(), so the shadow stays
    // aligned with the panel throughout the entrance.
    painter.translate(panel.center());
    painter.scale(_scale, _scale);
    painter.translate(-panel.center());
    painter.setOpacity(_opacity);
    const int offset = Theme::overlayShadowOffset;
    // Draws nested outlines from the largest to the smallest. With i = 3 and an offset of 4, the
    // left and right edges move out by 3, the top moves down by 1 and the bottom by 7; the radius
    // grows by i as well, so the corners stay parallel.
    for (int i = Theme::overlayShadowSize; i > 0; --i) {
        QPainterPath path;
        const qreal radius = static_cast<const Panel *>(_panel)->radius + i;
        path.addRoundedRect(panel.adjusted(-i, -i + offset, i, i + offset), radius, radius);
        painter.fillPath(path, Theme::shadow);
    }
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    // A press in the panel is accepted there and never arrives here, so dragging from the panel to
    // the backdrop does not count as an outside click.
    _pressedOutside = !_panel->geometry().contains(event->position().toPoint());
    event->accept();
}

void OverlayDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Both press and release must be on the backdrop; a press there that is released over the
    // panel closes nothing.
    const bool outside = _pressedOutside && !_panel->geometry().contains(event->position().toPoint());
    _pressedOutside = false;
    if (outside && _options.closeOnOutsideClick)
        done(Rejected);
}

void OverlayDialog::wheelEvent(QWheelEvent *event)
{
    // Nothing beneath scrolls while the dialog is open.
    event->accept();
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Taken either way: Escape never reaches the screen beneath.
        event->accept();
        if (_options.closeOnEscape)
            done(Rejected);
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayDialog::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Turns a close() from outside into a rejection; when a result was already given, done()
    // returns at once.
    done(Rejected);
}

bool OverlayDialog::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab cycle inside the panel while the dialog is open.
    const QList<QWidget *> chain = focusChain();
    if (chain.isEmpty())
        return false;
    // The index is -1 when the dialog itself has the focus; Tab then goes to the first widget and
    // Shift+Tab to the last.
    const qsizetype current = chain.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    // Adding size - 1 steps back without a negative operand. With three widgets, Tab from index 2
    // gives (2 + 1) % 3 = 0, and Shift+Tab from 0 gives (0 + 2) % 3 = 2.
    if (current < 0)
        target = next ? 0 : chain.size() - 1;
    else
        target = (current + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
