#pragma once

#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;
class TransitionOverlay;

// Where a screen stands at one moment of its transition: its offset from its place, as fractions of
// the navigator's width and height, and its opacity.
struct TransitionFrame
{
    QPointF offset;
    qreal opacity = 1.0;
};

// How a screen enters (t runs from 0 to 1) and, played backwards, leaves.
struct ScreenTransition
{
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds reverseDuration{0};
    std::function<TransitionFrame(qreal t)> frame;
    // How the screen stands while it leaves (t running back from 1 to 0); frame when not given.
    std::function<TransitionFrame(qreal t)> reverseFrame;

    bool isAnimated() const { return frame && (duration.count() > 0 || reverseDuration.count() > 0); }
};

// A screen together with the transition it is shown and closed with.
struct ScreenRoute
{
    QWidget *screen = nullptr;
    ScreenTransition transition;
};

// Shows one root screen at a time; a screen can be replaced by another, or others can be pushed on
// top and popped again. The navigator owns its screens. A screen that leaves is detached, hidden and
// deleted, and with it its timers and animations; a guard (QPointer) to it reads null once it is gone.
class Navigator : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Makes screen the only screen at once; every screen shown before is closed.
    void replaceRoot(QWidget *screen);
    // route.screen takes the place of current (and closes the screens pushed on it). current stays
    // visible below the new screen until its entrance has played, then closes. When current is no
    // longer open, route.screen is discarded.
    void replace(QWidget *current, ScreenRoute route);

    // Like replace(), but current leaves with the transition played backwards (its own, or route's
    // when it came without one) while route.screen enters, both at once.
    void switchTo(QWidget *current, ScreenRoute route);

    void push(QWidget *screen);
    void push(ScreenRoute route);
    // Pushes route; completes with the value given to pop() when the screen is popped, or with an
    // empty value when it is closed in another way.
    QCoro::Task<QVariant> pushForResult(ScreenRoute route);
    // The top screen leaves with its transition played backwards (from wherever its entrance stands)
    // and is closed afterwards. False when only the root is left.
    bool pop(const QVariant &result = QVariant());

    QWidget *currentScreen() const;
    // A navigator inside a screen (a page area) is skipped by of(): screens pushed from its pages
    // go to the navigator of the window.
    void setNested(bool nested) { _nested = nested; }
    // The open screens, bottom to top (screens that are leaving are not counted).
    QList<QWidget *> screens() const;
    static Navigator *of(const QWidget *widget);

    // Shared between the navigator and a caller awaiting pushForResult().
    struct RouteResult;

signals:
    void screenChanged(QWidget *screen);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> screen;
        ScreenTransition transition;
        QPointer<QVariantAnimation> animation;
        qreal t = 1.0;
        qreal opacity = 1.0;
        std::shared_ptr<RouteResult> result;
        // Screens waiting below this one until its entrance has played.
        std::vector<QPointer<QWidget>> closeWhenEntered;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    EntryPtr addEntry(const ScreenRoute &route);
    // Puts route.screen in current's place, closing the screens pushed on current; the entries of
    // both, or nothing (and route.screen discarded) when current is not open.
    std::optional<std::pair<EntryPtr, EntryPtr>> takePlace(QWidget *current, const ScreenRoute &route);
    void startEntrance(const EntryPtr &entry);
    // Plays the entry's transition backwards from wherever it stands, then closes the screen.
    void startExit(const EntryPtr &entry);
    QVariantAnimation *createAnimation(const EntryPtr &entry);
    EntryPtr findEntry(const QWidget *screen) const;
    void applyFrame(Entry &entry);
    // While a transition runs, the overlay paints the screens with their opacities.
    void refreshOverlay();
    void onAnimationFinished(QWidget *screen);
    // Takes the entry out of every list, completes its result and deletes the screen.
    void closeScreen(QWidget *screen);
    void forget(QObject *screen);
    static void complete(const std::shared_ptr<RouteResult> &result, const QVariant &value);

    std::vector<EntryPtr> _stack;   // open screens, bottom to top
    std::vector<EntryPtr> _leaving; // still shown while their exit plays or a successor enters
    TransitionOverlay *_overlay = nullptr;
    bool _nested = false;
};
