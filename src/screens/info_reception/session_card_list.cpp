#include "screens/info_reception/session_card_list.h"

#include "models/phone_session_model.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/reception_style.h"
#include "utils/clock.h"
#include "utils/theme.h"
#include "widgets/common/scroll_area_accessible.h"

#include <QEasingCurve>
#include <QLayoutItem>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

SessionCardList::SessionCardList(CardFactory makeCard, QWidget *parent)
    : QScrollArea(parent)
    , _makeCard(std::move(makeCard))
{
    ScrollAreaAccessible::install();
    setObjectName(QStringLiteral("cardList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cards = new QWidget(this);
    viewport()->setAutoFillBackground(false);
    _cardLayout = new QVBoxLayout(cards);
    _cardLayout->setContentsMargins(Theme::receptionPanelPadding, 0, Theme::receptionPanelPadding,
                                    Theme::receptionPanelPadding);
    _cardLayout->setSpacing(Theme::receptionCardSpacing);
    _cardLayout->addStretch(1);
    setWidget(cards);
    // setWidget() fills the content's background; the cards sit on the panel's white.
    cards->setAutoFillBackground(false);

    _highlightTimer = new ClockTimer(this);
    _highlightTimer->setSingleShot(true);
    connect(_highlightTimer, &ClockTimer::timeout, this, [this] {
        _highlightedIndex.reset();
        for (const auto &[session, card] : _cards) {
            if (card)
                card->setHighlighted(false);
        }
    });

    // From where the list stood to where the card stands now: cards above it may still be laid
    // out, or come and go, while the list scrolls.
    _scrollAnimation = new QVariantAnimation(this);
    _scrollAnimation->setStartValue(0.0);
    _scrollAnimation->setEndValue(1.0);
    _scrollAnimation->setDuration(int(Theme::receptionCardScrollDuration.count()));
    _scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!_scrollTarget)
            return;
        const qreal progress = value.toReal();
        const int target = _scrollTarget->y();
        verticalScrollBar()->setValue(qRound(_scrollFrom + (target - _scrollFrom) * progress));
    });
}

void SessionCardList::showSessions(const std::vector<SessionPtr> &sessions, const OriginText &originText)
{
    const auto live = [&sessions](const PhoneSession *session) {
        return std::any_of(sessions.begin(), sessions.end(),
                           [session](const SessionPtr &each) { return each.get() == session; });
    };
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (it->second && live(it->first)) {
            ++it;
            continue;
        }
        if (it->second) {
            // deleteLater() frees the card only later; hiding it makes the layout give up its
            // space now.
            it->second->hide();
            it->second->deleteLater();
        }
        it = _cards.erase(it);
    }
    for (std::size_t index = 0; index < sessions.size(); ++index) {
        const SessionPtr &session = sessions[index];
        QPointer<PhoneSessionCard> &card = _cards[session.get()];
        if (!card)
            card = _makeCard(session, widget());
        // A leaving card still holds a layout slot. With A leaving from [A, B], B is at 1 instead
        // of 0, is taken out and inserted at 0, and A ends up behind it.
        if (_cardLayout->indexOf(card) != int(index)) {
            _cardLayout->removeWidget(card);
            _cardLayout->insertWidget(int(index), card);
        }
        card->setOriginText(originText(*session));
        card->setHighlighted(_highlightedIndex == index);
        card->refresh();
        card->show();
    }
}

void SessionCardList::animateEntry(const PhoneSession *session)
{
    if (const auto card = _cards.find(session); card != _cards.end() && card->second)
        card->second->startEntryAnimation();
}

void SessionCardList::highlight(std::size_t index, const PhoneSession *session)
{
    _highlightedIndex = index;
    for (int position = 0; position < _cardLayout->count(); ++position) {
        // The stretch item has no widget, so the cast yields null and it is skipped.
        if (auto *card = qobject_cast<PhoneSessionCard *>(_cardLayout->itemAt(position)->widget()))
            card->setHighlighted(std::size_t(position) == index);
    }
    scrollToCard(session);
    _highlightTimer->start(Theme::receptionHighlightDuration);
}

void SessionCardList::announceArrival(const PhoneSession *session)
{
    const auto card = _cards.find(session);
    if (card != _cards.end() && card->second)
        card->second->announceArrival();
}

void SessionCardList::sessionRemoved(std::size_t index)
{
    // With the highlight at 2, removing 0 moves it to 1, removing 2 clears it and removing 3
    // leaves it alone.
    if (_highlightedIndex && *_highlightedIndex == index)
        _highlightedIndex.reset();
    else if (_highlightedIndex && *_highlightedIndex > index)
        --*_highlightedIndex;
}

void SessionCardList::scrollToCard(const PhoneSession *session)
{
    // The card comes to the top of the list, where it stands (cards differ in height).
    _scrollAnimation->stop();
    // Starting from the current value lets a new scroll take over from an interrupted one without
    // a jump.
    _scrollFrom = verticalScrollBar()->value();
    const auto card = _cards.find(session);
    _scrollTarget = card != _cards.end() ? card->second : nullptr;
    _scrollAnimation->start();
}
