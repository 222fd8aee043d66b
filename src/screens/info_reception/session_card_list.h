#pragma once

#include <QPointer>
#include <QScrollArea>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class ClockTimer;
class PhoneSession;
class PhoneSessionCard;
class QVBoxLayout;
class QVariantAnimation;

// The rented numbers' cards in one scrolling column, in the order of their sessions. For a while
// after a code came, the card at its position carries the highlight; the list scrolls the card
// to its top.
class SessionCardList : public QScrollArea
{
    Q_OBJECT

public:
    using SessionPtr = std::shared_ptr<PhoneSession>;
    // Makes the card of a session, as a child of the list's content.
    using CardFactory = std::function<PhoneSessionCard *(const SessionPtr &session, QWidget *parent)>;
    // The text under a card's number: where it comes from and its operator.
    using OriginText = std::function<QString(const PhoneSession &session)>;

    explicit SessionCardList(CardFactory makeCard, QWidget *parent = nullptr);

    // Cards of sessions that are gone leave; every session has its card, refreshed, in the given order.
    void showSessions(const std::vector<SessionPtr> &sessions, const OriginText &originText);
    // The card of a session added while the list is shown comes in animated.
    void animateEntry(const PhoneSession *session);

    // The card at index carries the highlight until the highlight time has passed; the list
    // scrolls that card to its top.
    void highlight(std::size_t index, const PhoneSession *session);
    // Has the card of session announce its new code to assistive technology.
    void announceArrival(const PhoneSession *session);
    // The session at index is gone: the highlight follows its card up, or goes with it.
    void sessionRemoved(std::size_t index);

private:
    void scrollToCard(const PhoneSession *session);

    CardFactory _makeCard;
    QVBoxLayout *_cardLayout = nullptr;
    std::unordered_map<const PhoneSession *, QPointer<PhoneSessionCard>> _cards;

    std::optional<std::size_t> _highlightedIndex;
    ClockTimer *_highlightTimer = nullptr;

    QVariantAnimation *_scrollAnimation = nullptr;
    int _scrollFrom = 0;
    QPointer<PhoneSessionCard> _scrollTarget;
};
