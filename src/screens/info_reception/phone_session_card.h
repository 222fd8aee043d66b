#pragma once

#include "platform/clipboard.h"

#include <QFont>
#include <QFrame>

#include <cstdint>
#include <memory>
#include <optional>

class CardEntryEffect;
class CustomButton;
class PhoneSession;
class QAbstractAnimation;
class QBoxLayout;
class QLabel;
class QToolButton;
class QVariantAnimation;

// The card of one rented number on the reception page: project, number, origin, the SMS and its
// code, the countdown, and the release, blacklist and feedback actions. It shows what its session
// and the clock say at the last refresh(); the owner refreshes it every second.
class PhoneSessionCard : public QFrame
{
    Q_OBJECT

public:
    explicit PhoneSessionCard(std::shared_ptr<PhoneSession> session, QWidget *parent = nullptr);

    const std::shared_ptr<PhoneSession> &session() const;
    // Re-reads the session and the clock: every text, colour, icon and enabled state (called every
    // second and after changes).
    void refresh();
    // The value of the "归属地:" row, e.g. "广东 / 中国移动" (the owner looks the labels up).
    void setOriginText(const QString &text);
    void setHighlighted(bool highlighted);
    // Tells assistive technology of the code (or the SMS) that has just come: an alert on the
    // code's label, which screen readers speak. The card shows the arrival already (refresh()).
    void announceArrival();
    bool isHighlighted() const;
    // Shows "问题反馈" on a card with a code (off by default; another screen turns it on later).
    void setFeedbackAvailable(bool available);
    // The 800 ms entry animation; created by the card, started by startEntryAnimation().
    QAbstractAnimation *entryAnimation() const;
    void startEntryAnimation();

signals:
    void releaseRequested();
    void blacklistRequested();
    void feedbackRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tests check the countdown texts directly.
    friend class TestPhoneSessionCard;

    enum class Status { Received, Expired, Running, LastMinute };

    // "已收到" for 0 or less; otherwise MM:SS with two-digit minutes and seconds (600 -> "10:00",
    // 61 -> "01:01", 9 -> "00:09").
    static QString formatRemainingTime(std::int64_t seconds);

    void buildLayout();
    void applyStatus(Status status);
    void updateTitle();
    void copyToClipboard(const QString &text, const QString &message, Clipboard::Kind kind);
    void finishEntryAnimation();

    std::shared_ptr<PhoneSession> _session;
    bool _highlighted = false;
    bool _feedbackAvailable = false;
    std::optional<Status> _status; // what the status icon and time colour show now
    // The name, width and font the title was last elided for.
    struct TitleFit
    {
        QString name;
        int width = 0;
        QFont font;
    };
    std::optional<TitleFit> _titleFit;

    QLabel *_title = nullptr;
    QLabel *_number = nullptr;
    QToolButton *_copyNumber = nullptr;
    QLabel *_origin = nullptr;
    QWidget *_box = nullptr; // the SMS box, painted by the card
    QLabel *_content = nullptr;
    QLabel *_code = nullptr;
    QToolButton *_copyCode = nullptr;
    QLabel *_badge = nullptr; // painted tint behind it by the card
    QLabel *_retry = nullptr; // the release with the SMS is being tried again
    CustomButton *_release = nullptr;
    CustomButton *_blacklist = nullptr;
    QToolButton *_feedback = nullptr;
    QLabel *_lock = nullptr;
    QLabel *_statusIcon = nullptr;
    QLabel *_time = nullptr;
    QBoxLayout *_bottomRow = nullptr; // actions, lock text, status icon and countdown

    QVariantAnimation *_entryAnimation = nullptr;
    CardEntryEffect *_entryEffect = nullptr;
};
