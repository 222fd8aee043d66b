#pragma once

#include "services/number_sessions.h"
#include "widgets/common/message_strip.h"

#include <QString>

#include <optional>

// What the page says in its strip when a release or a blacklist, of one number or of all, has
// come back.
class OperationMessages
{
public:
    struct Message
    {
        QString text;
        MessageStrip::Kind kind;
    };

    // number: the number the operation was for.
    static Message single(const NumberSessions::Outcome &outcome, const QString &number, bool blacklist);
    // Nothing to say when there was nothing to send.
    static std::optional<Message> batch(const NumberSessions::BatchOutcome &outcome, bool blacklist);
};
