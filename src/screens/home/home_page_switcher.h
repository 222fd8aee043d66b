#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QVariantAnimation;
class TransitionOverlay;

// The home screen's page area: one page at a time. A new page enters over 200 ms, fading in while
// sliding from 15 % of its width to the right into place; the page it replaces leaves with the
// same movement backwards, from wherever its own entrance stands, and is deleted afterwards. The
// first page appears without a transition.
class HomePageSwitcher : public QWidget
{
    Q_OBJECT

public:
    explicit HomePageSwitcher(QWidget *parent = nullptr);
    ~HomePageSwitcher() override;

    // Takes ownership of page.
    void showPage(QWidget *page);
    QWidget *currentPage() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot
    {
        QPointer<QWidget> page;
        QPointer<QVariantAnimation> animation;
        qreal t = 1.0;
        qreal opacity = 1.0;
        bool leaving = false;
    };

    Slot *findSlot(const QWidget *page);
    void applyFrame(Slot &slot);
    void refreshOverlay();
    void leave(Slot &slot);
    void removePage(QWidget *page);

    std::vector<Slot> _slots;
    TransitionOverlay *_overlay = nullptr;
};
