#include "screens/home/home_page_switcher.h"

#include "utils/route_animations.h"
#include "utils/theme.h"

#include "widgets/common/transition_overlay.h"

#include <QVariantAnimation>

#include <algorithm>

namespace {

const QEasingCurve &enterCurve()
{
    static const QEasingCurve curve = RouteAnimations::standardCurve();
    return curve;
}

const QEasingCurve &leaveCurve()
{
    static const QEasingCurve curve = RouteAnimations::cubicBezier(0.18, 1.0, 0.04, 1.0);
    return curve;
}
} // namespace

HomePageSwitcher::HomePageSwitcher(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageArea"));
    _overlay = new TransitionOverlay(this);
}

HomePageSwitcher::~HomePageSwitcher()
{
    // The pages are deleted by QWidget after this body; nothing of theirs may call back into us.
    for (const Slot &slot : _slots) {
        if (slot.page)
            disconnect(slot.page, nullptr, this, nullptr);
        if (slot.animation)
            slot.animation->disconnect(this);
    }
}

QWidget *HomePageSwitcher::currentPage() const
{
    for (auto it = _slots.rbegin(); it != _slots.rend(); ++it)
        if (!it->leaving && it->page)
            return it->page;
    return nullptr;
}

void HomePageSwitcher::showPage(QWidget *page)
{
    if (!page)
        return;
    const bool first = currentPage() == nullptr;
    for (Slot &slot : _slots)
        if (!slot.leaving)
            leave(slot);

    page->setParent(this);
    page->setAutoFillBackground(true);
    Slot slot;
    slot.page = page;
    slot.t = first ? 1.0 : 0.0;
    if (!first) {
        auto *animation = new QVariantAnimation(page);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(int(Theme::homePageSwitchDuration.count()));
        QPointer<QWidget> guard(page);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, guard](const QVariant &value) {
            if (Slot *current = findSlot(guard)) {
                current->t = value.toReal();
                applyFrame(*current);
                refreshOverlay();
            }
        });
        connect(animation, &QAbstractAnimation::finished, this, [this, guard] {
            Slot *current = findSlot(guard);
            if (current && current->leaving)
                removePage(guard);
            else
                refreshOverlay();
        });
        slot.animation = animation;
        animation->start();
    }
    _slots.push_back(slot);
    applyFrame(_slots.back());
    page->show();
    page->raise();
    refreshOverlay();
    // _slots may have grown; connect to destruction last so the slot list is consistent.
    connect(page, &QObject::destroyed, this, [this](QObject *object) {
        std::erase_if(_slots, [object](const Slot &s) { return !s.page || s.page.data() == object; });
    });
}

HomePageSwitcher::Slot *HomePageSwitcher::findSlot(const QWidget *page)
{
    if (!page)
        return nullptr;
    for (Slot &slot : _slots)
        if (slot.page == page)
            return &slot;
    return nullptr;
}

void HomePageSwitcher::leave(Slot &slot)
{
    slot.leaving = true;
    if (!slot.page)
        return;
    // A leaving page no longer takes the pointer.
    slot.page->setAttribute(Qt::WA_TransparentForMouseEvents);
    QVariantAnimation *animation = slot.animation;
    if (!animation) {
        // The page was shown without a transition of its own; give it one to leave with.
        animation = new QVariantAnimation(slot.page);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(int(Theme::homePageSwitchDuration.count()));
        QPointer<QWidget> guard(slot.page);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, guard](const QVariant &value) {
            if (Slot *current = findSlot(guard)) {
                current->t = value.toReal();
                applyFrame(*current);
                refreshOverlay();
            }
        });
        connect(animation, &QAbstractAnimation::finished, this, [this, guard] { removePage(guard); });
        slot.animation = animation;
        animation->setDirection(QAbstractAnimation::Backward);
        animation->start();
        refreshOverlay();
        return;
    }
    const bool running = animation->state() == QAbstractAnimation::Running;
    if (running) {
        animation->pause();
        animation->setDirection(QAbstractAnimation::Backward);
        animation->resume();
    } else {
        animation->setDirection(QAbstractAnimation::Backward);
        animation->start();
    }
}

void HomePageSwitcher::applyFrame(Slot &slot)
{
    QWidget *page = slot.page;
    if (!page)
        return;
    const qreal value = slot.t >= 1.0  ? 1.0
                        : slot.leaving ? leaveCurve().valueForProgress(slot.t)
                                       : enterCurve().valueForProgress(slot.t);
    const int offset = qRound((1.0 - value) * Theme::homePageSwitchOffset * width());
    page->setGeometry(rect().translated(offset, 0));
    slot.opacity = std::clamp(value, 0.0, 1.0);
}

void HomePageSwitcher::refreshOverlay()
{
    const bool animating = std::any_of(_slots.begin(), _slots.end(), [](const Slot &slot) {
        return slot.page && slot.animation && slot.animation->state() == QAbstractAnimation::Running;
    });
    if (!animating) {
        _overlay->hide();
        _overlay->setLayers({});
        return;
    }
    std::vector<TransitionOverlay::Layer> layers;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == _overlay || !widget->isVisible())
            continue;
        if (Slot *slot = findSlot(widget))
            layers.push_back(TransitionOverlay::capture(widget, slot->opacity));
    }
    _overlay->setFill(palette().color(QPalette::Window));
    _overlay->setLayers(std::move(layers));
    _overlay->show();
    _overlay->raise();
}

void HomePageSwitcher::removePage(QWidget *page)
{
    if (!page)
        return;
    std::erase_if(_slots, [page](const Slot &s) { return !s.page || s.page == page; });
    disconnect(page, nullptr, this, nullptr);
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
    refreshOverlay();
}

void HomePageSwitcher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Slot &slot : _slots)
        applyFrame(slot);
    refreshOverlay();
}
