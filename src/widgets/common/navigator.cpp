/*
 * Shows full-size child screens as a stack and animates them as they come and go. One list holds
 * the open screens from bottom to top, a second those still on their way out, and an entry carries
 * its screen's progress t from 0 (outside) to 1 (in place). Animation ticks update t, which sets
 * the screen's geometry and opacity, and the overlay is then rebuilt from pictures of the visible
 * screens. A finished entrance closes the screen it was to replace, a finished exit closes its
 * own. An entry must be in one of the lists before its animation starts, because ticks look it up
 * there.
 */
#include "widgets/common/navigator.h"

#include "platform/heap_trim.h"
#include "widgets/common/transition_overlay.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <coroutine>
#include <optional>

namespace {
const char *kAnimationName = "routeAnimation";
} // namespace

// The value a pushed screen is popped with, shared between the navigator and the awaiting caller.
struct Navigator::RouteResult
{
    bool completed = false;
    QVariant value;
    // Null until a caller suspends on the result. complete() takes it out before resuming, so the
    // coroutine is resumed at most once.
    std::coroutine_handle<> waiter;
};

namespace {

// Shares ownership of the state, so the value can still be read after the entry that carried it
// has been dropped.
class RouteResultAwaiter
{
public:
    explicit RouteResultAwaiter(std::shared_ptr<Navigator::RouteResult> state)
        : _state(std::move(state))
    {}
    // A result completed before the co_await is returned without suspending. Nothing would resume
    // a waiter stored after that.
    bool await_ready() const noexcept { return _state->completed; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    QVariant await_resume() const { return _state->value; }

private:
    std::shared_ptr<Navigator::RouteResult> _state;
};

} // namespace

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    _overlay = new TransitionOverlay(this);
}

Navigator::~Navigator()
{
    // The screens are deleted by QWidget after this body; nothing of theirs may call back into us.
    for (const auto *list : {&_stack, &_leaving}) {
        for (const EntryPtr &entry : *list) {
            if (entry->screen)
                disconnect(entry->screen, nullptr, this, nullptr);
            if (entry->animation)
                entry->animation->disconnect(this);
            // Coroutines still waiting get an empty value. They resume from a later event, when
            // this navigator is gone; the queued call holds only the handle.
            complete(entry->result, QVariant());
        }
    }
}

void Navigator::complete(const std::shared_ptr<RouteResult> &result, const QVariant &value)
{
    // The first completion wins: pop() delivers its value here, and the empty value closeScreen()
    // passes at the end of the exit is then ignored.
    if (!result || result->completed)
        return;
    result->completed = true;
    result->value = value;
    if (std::coroutine_handle<> waiter = std::exchange(result->waiter, {})) {
        // Resumed from the event loop, never from inside the navigator's own bookkeeping.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

void Navigator::replaceRoot(QWidget *screen)
{
    // Collected first because closeScreen() erases from the lists being walked. A widget closed
    // along the way with another one is simply not found on its own turn, and deferred deletion
    // keeps its pointer valid until then.
    std::vector<QWidget *> old;
    for (const auto *list : {&_stack, &_leaving})
        for (const EntryPtr &entry : *list)
            if (entry->screen)
                old.push_back(entry->screen);
    for (QWidget *widget : old)
        closeScreen(widget);
    push(screen);
}

// Puts a new entry at the stack position of current and returns the old and the new entry. When
// current is null or not on the stack, the new screen is deleted and nothing is returned, so the
// caller must not use it afterwards.
std::optional<std::pair<Navigator::EntryPtr, Navigator::EntryPtr>> Navigator::takePlace(QWidget *current,
                                                                                        const ScreenRoute &route)
{
    const auto it = std::find_if(_stack.begin(), _stack.end(),
                                 [current](const EntryPtr &entry) { return entry->screen == current; });
    if (!current || current == route.screen || it == _stack.end()) {
        route.screen->deleteLater();
        return std::nullopt;
    }
    const auto index = std::size_t(it - _stack.begin());
    // Screens pushed on top of the one being replaced go with it.
    std::vector<QWidget *> above;
    // With A, B, C, D on the stack and B being replaced, index is 1: C and D are closed, and the
    // new screen then takes position 1, directly above A.
    for (std::size_t i = index + 1; i < _stack.size(); ++i)
        above.push_back(_stack[i]->screen);
    for (QWidget *widget : above)
        closeScreen(widget);

    EntryPtr old = _stack[index];
    _stack.erase(_stack.begin() + std::ptrdiff_t(index));
    EntryPtr entry = addEntry(route);
    _stack.insert(_stack.begin() + std::ptrdiff_t(index), entry);
    return std::pair{old, entry};
}

void Navigator::replace(QWidget *current, ScreenRoute route)
{
    if (!route.screen)
        return;
    const auto place = takePlace(current, route);
    if (!place)
        return;
    const auto &[old, entry] = *place;
    if (entry->transition.isAnimated()) {
        // Listed as leaving so that closeScreen() finds it once the entrance has ended. Until then
        // it stays in place beneath the new screen.
        _leaving.push_back(old);
        entry->closeWhenEntered.emplace_back(current);
        startEntrance(entry);
    } else {
        closeScreen(current);
    }
    emit screenChanged(currentScreen());
}

// Unlike replace(), moves both screens at the same time: the old one runs its exit while the new
// one enters.
void Navigator::switchTo(QWidget *current, ScreenRoute route)
{
    if (!route.screen)
        return;
    const auto place = takePlace(current, route);
    if (!place)
        return;
    const auto &[old, entry] = *place;
    // A screen that was shown without a transition borrows the one of its successor, otherwise
    // startExit() would close it at once.
    if (!old->transition.isAnimated())
        old->transition = route.transition;
    // Must come before startExit(), which may close the screen immediately and finds it through
    // the lists.
    _leaving.push_back(old);
    // A leaving screen no longer takes the pointer.
    current->setAttribute(Qt::WA_TransparentForMouseEvents);
    startExit(old);
    startEntrance(entry);
    emit screenChanged(currentScreen());
}

void Navigator::push(QWidget *screen)
{
    push(ScreenRoute{screen, ScreenTransition{}});
}

void Navigator::push(ScreenRoute route)
{
    if (!route.screen)
        return;
    EntryPtr entry = addEntry(route);
    _stack.push_back(entry);
    startEntrance(entry);
    emit screenChanged(currentScreen());
}

QCoro::Task<QVariant> Navigator::pushForResult(ScreenRoute route)
{
    if (!route.screen)
        co_return QVariant();
    auto result = std::make_shared<RouteResult>();
    push(route);
    // push() emits screenChanged, and a slot may already have closed the screen. The result is
    // then completed as empty, or the co_await below would never end.
    if (EntryPtr entry = findEntry(route.screen))
        entry->result = result;
    else
        complete(result, QVariant());
    co_return co_await RouteResultAwaiter(result);
}

// Refuses to remove the last screen. The waiting caller gets its result when the exit begins, not
// when the animation is over.
bool Navigator::pop(const QVariant &result)
{
    if (_stack.size() <= 1)
        return false;
    EntryPtr entry = _stack.back();
    _stack.pop_back();
    complete(entry->result, result);
    _leaving.push_back(entry);
    startExit(entry);
    emit screenChanged(currentScreen());
    return true;
}

QWidget *Navigator::currentScreen() const
{
    return _stack.empty() ? nullptr : _stack.back()->screen.data();
}

QList<QWidget *> Navigator::screens() const
{
    QList<QWidget *> out;
    for (const EntryPtr &entry : _stack)
        if (entry->screen)
            out.append(entry->screen);
    return out;
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Starts at the parent, so a navigator passed in finds the one around it and not itself.
    // Nested navigators are stepped over.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(w); navigator && !navigator->_nested)
            return navigator;
    return nullptr;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Offsets are fractions of the navigator's size, so each position is worked out again from the
    // entry's t.
    for (const auto *list : {&_leaving, &_stack})
        for (const EntryPtr &entry : *list)
            applyFrame(*entry);
    refreshOverlay();
}

Navigator::EntryPtr Navigator::addEntry(const ScreenRoute &route)
{
    auto entry = std::make_shared<Entry>();
    entry->screen = route.screen;
    entry->transition = route.transition;
    QWidget *screen = route.screen;
    // setParent() also hides the widget; startEntrance() shows it once it has its first position.
    screen->setParent(this);
    // A screen covers whatever lies below it.
    screen->setAutoFillBackground(true);
    connect(screen, &QObject::destroyed, this, &Navigator::forget);
    return entry;
}

void Navigator::startEntrance(const EntryPtr &entry)
{
    QWidget *screen = entry->screen;
    if (!entry->transition.isAnimated()) {
        entry->t = 1.0;
        applyFrame(*entry);
        screen->show();
        screen->raise();
        refreshOverlay();
        return;
    }
    QVariantAnimation *animation = createAnimation(entry);
    entry->t = 0.0;
    // Placed for t = 0 before show(), so that the screen does not flash at its final position.
    applyFrame(*entry);
    screen->show();
    screen->raise();
    // Started before the overlay is refreshed, because refreshOverlay() only counts animations
    // that are already running.
    animation->start();
    refreshOverlay();
}

// The entry must already be in the leaving list: without a transition it is closed right here,
// otherwise when the backward run finishes.
void Navigator::startExit(const EntryPtr &entry)
{
    QVariantAnimation *animation = entry->animation;
    if (!entry->transition.isAnimated()) {
        closeScreen(entry->screen);
        return;
    }
    if (!animation) {
        // Shown without a transition of its own: it leaves from its place.
        animation = createAnimation(entry);
        entry->t = 1.0;
        // A stopped animation started backward begins at its end, so t runs from 1 down to 0.
        animation->setDirection(QAbstractAnimation::Backward);
        const auto reverse = entry->transition.reverseDuration.count() > 0 ? entry->transition.reverseDuration
                                                                           : entry->transition.duration;
        animation->setDuration(int(reverse.count()));
        animation->start();
        refreshOverlay();
        return;
    }
    // Leave from wherever the entrance stands, at the speed of the reverse transition.
    const qreal t = entry->t;
    const bool running = animation->state() == QAbstractAnimation::Running;
    if (running)
        animation->pause();
    animation->setDirection(QAbstractAnimation::Backward);
    const int reverse = int(entry->transition.reverseDuration.count());
    if (reverse > 0 && reverse != animation->duration())
        animation->setDuration(reverse);
    if (running) {
        // Keeps the screen where it is when the duration changes. Stopped at 180 of 300 ms, t is
        // 0.6; with a reverse of 200 ms the time becomes 120 ms. Left at 180 ms it would mean t =
        // 0.9, and the screen would jump.
        animation->setCurrentTime(qRound(t * animation->duration()));
        animation->resume();
    } else {
        animation->start();
    }
}

QVariantAnimation *Navigator::createAnimation(const EntryPtr &entry)
{
    QWidget *screen = entry->screen;
    // A child of the screen, so it is deleted together with it.
    auto *animation = new QVariantAnimation(screen);
    animation->setObjectName(QString::fromLatin1(kAnimationName));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const auto forward =
        entry->transition.duration.count() > 0 ? entry->transition.duration : entry->transition.reverseDuration;
    animation->setDuration(int(forward.count()));
    entry->animation = animation;
    QPointer<QWidget> guard(screen);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, guard](const QVariant &value) {
        // Looked up on every tick instead of captured, so a tick for a screen that has been
        // dropped or deleted does nothing.
        if (EntryPtr current = findEntry(guard)) {
            current->t = value.toReal();
            applyFrame(*current);
            refreshOverlay();
        }
    });
    connect(animation, &QAbstractAnimation::finished, this, [this, guard] { onAnimationFinished(guard); });
    return animation;
}

Navigator::EntryPtr Navigator::findEntry(const QWidget *screen) const
{
    // Null must not match an entry whose screen has already been deleted.
    if (!screen)
        return nullptr;
    for (const auto *list : {&_stack, &_leaving})
        for (const EntryPtr &entry : *list)
            if (entry->screen == screen)
                return entry;
    return nullptr;
}

void Navigator::applyFrame(Entry &entry)
{
    QWidget *screen = entry.screen;
    if (!screen)
        return;
    TransitionFrame frame;
    const bool leaving = entry.animation && entry.animation->direction() == QAbstractAnimation::Backward;
    const auto &shape =
        leaving && entry.transition.reverseFrame ? entry.transition.reverseFrame : entry.transition.frame;
    // On the way out the shape is asked with t falling from 1 to 0. At exactly 1 it is not asked
    // and the default frame applies.
    if (shape && entry.t < 1.0)
        frame = shape(entry.t);
    entry.opacity = std::clamp(frame.opacity, 0.0, 1.0);
    // With a width of 800, an offset of 0.25 puts the screen 200 pixels to the right; its size
    // stays that of the navigator. The opacity is only used when the overlay captures the screen.
    screen->setGeometry(rect().translated(qRound(frame.offset.x() * width()), qRound(frame.offset.y() * height())));
}

void Navigator::refreshOverlay()
{
    bool animating = false;
    for (const auto *list : {&_stack, &_leaving})
        for (const EntryPtr &entry : *list)
            if (entry->screen && entry->animation && entry->animation->state() == QAbstractAnimation::Running)
                animating = true;
    if (!animating) {
        // A transition that has just ended has freed its snapshots of the screens, one as large as
        // the navigator for every frame: the allocator keeps that memory unless asked to give it
        // back.
        if (!_overlay->isHidden())
            HeapTrim::releaseFreedMemorySoon();
        _overlay->hide();
        _overlay->setLayers({});
        return;
    }
    // The screens bottom to top, each as it looks now, at its place and opacity.
    std::vector<TransitionOverlay::Layer> layers;
    // raise() moves a widget to the end of its parent's child list, so this order is the stacking
    // order.
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == _overlay || !widget->isVisible())
            continue;
        if (EntryPtr entry = findEntry(widget))
            layers.push_back(TransitionOverlay::capture(widget, entry->opacity));
    }
    _overlay->setFill(palette().color(QPalette::Window));
    _overlay->setLayers(std::move(layers));
    _overlay->show();
    // startEntrance() raises the new screen, so the overlay has to be brought back on top.
    _overlay->raise();
}

void Navigator::onAnimationFinished(QWidget *screen)
{
    EntryPtr entry = findEntry(screen);
    if (!entry)
        return;
    // The direction tells an exit from an entrance, since both use the same animation object.
    if (entry->animation && entry->animation->direction() == QAbstractAnimation::Backward) {
        closeScreen(screen);
        return;
    }
    entry->t = 1.0;
    applyFrame(*entry);
    const auto waiting = std::exchange(entry->closeWhenEntered, {});
    for (const QPointer<QWidget> &below : waiting)
        if (below)
            closeScreen(below);
    refreshOverlay();
}

// The common end of a screen: drops its entry, completes its result as empty if nothing was
// delivered, and deletes the widget later. It does not emit screenChanged; that is left to the
// callers.
void Navigator::closeScreen(QWidget *screen)
{
    EntryPtr entry;
    for (auto *list : {&_stack, &_leaving}) {
        const auto it = std::find_if(list->begin(), list->end(),
                                     [screen](const EntryPtr &candidate) { return candidate->screen == screen; });
        if (it != list->end()) {
            entry = *it;
            list->erase(it);
        }
    }
    if (!entry)
        return;
    complete(entry->result, QVariant());
    if (entry->animation)
        entry->animation->disconnect(this);
    // An entry closed before its entrance has ended takes along the screens it was to replace,
    // which would otherwise stay in the leaving list.
    for (const QPointer<QWidget> &below : std::exchange(entry->closeWhenEntered, {}))
        if (below)
            closeScreen(below);
    // Null matches an entry whose screen was deleted elsewhere. Its waiter has been answered by
    // now, and there is no widget left to close.
    if (!screen)
        return;
    disconnect(screen, nullptr, this, nullptr);
    // Detached at once, so that late results of the closing screen can no longer reach the window.
    screen->hide();
    screen->setParent(nullptr);
    // Deferred because this may run inside the finished signal of an animation that is a child of
    // the screen.
    screen->deleteLater();
    refreshOverlay();
}

// Handles a screen deleted by someone else. The object is already being destroyed, so its address
// is compared but never used.
void Navigator::forget(QObject *object)
{
    for (auto *list : {&_stack, &_leaving}) {
        for (auto it = list->begin(); it != list->end();) {
            QObject *screen = (*it)->screen.data();
            // The stored pointer may already read null when destroyed arrives, so null counts as a
            // match too.
            if (!screen || screen == object) {
                complete((*it)->result, QVariant());
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    }
}
