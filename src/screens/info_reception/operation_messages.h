#pragma once

#include "services/number_sessions.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"

#include <QString>

#include <optional>

// What the page asks before a release or a blacklist, of one number or of all, and what it says in
// its strip when one has come back.
class OperationMessages
{
public:
    struct Message
    {
        QString text;
        MessageStrip::Kind kind;
    };
    struct Confirmation
    {
        QString title;
        QString text;
        QString confirmText;
        ButtonTone tone;
    };

    static Confirmation singleConfirmation(const QString &number, bool blacklist);
    static Confirmation batchConfirmation(std::size_t count, bool blacklist);

    // number: the number the operation was for.
    static Message single(const NumberSessions::Outcome &outcome, const QString &number, bool blacklist);
    // Nothing to say when there was nothing to send.
    static std::optional<Message> batch(const NumberSessions::BatchOutcome &outcome, bool blacklist);
};
