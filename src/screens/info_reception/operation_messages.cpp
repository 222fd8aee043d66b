/*
 * Turns the outcome of a release or blacklist into a strip's text and colour, without keeping
 * state; the blacklist flag picks the wording and makes full success red.
 */
#include "screens/info_reception/operation_messages.h"

OperationMessages::Message OperationMessages::single(const NumberSessions::Outcome &outcome, const QString &number,
                                                     bool blacklist)
{
    using Kind = NumberSessions::Outcome::Kind;
    // A successful blacklist reads red, like the failures.
    const MessageStrip::Kind kind =
        outcome.kind == Kind::Done && !blacklist ? MessageStrip::Kind::Success : MessageStrip::Kind::Error;
    switch (outcome.kind) {
    case Kind::Done:
        return {(blacklist ? QStringLiteral("已拉黑手机号 ") : QStringLiteral("已释放手机号 ")) + number, kind};
    case Kind::Refused:
        return {(blacklist ? QStringLiteral("拉黑失败: ") : QStringLiteral("释放失败: ")) + outcome.message, kind};
    // Leaves the switch for the return below it, so a kind without a case of its own would also
    // read as a failure.
    case Kind::Failed:
        break;
    }
    return {(blacklist ? QStringLiteral("拉黑手机号失败: ") : QStringLiteral("释放手机号失败: ")) + outcome.message,
            kind};
}

std::optional<OperationMessages::Message> OperationMessages::batch(const NumberSessions::BatchOutcome &outcome,
                                                                   bool blacklist)
{
    const QString verb = blacklist ? QStringLiteral("批量拉黑") : QStringLiteral("批量释放");
    // Tested before the counts, which are not read once a failure is set.
    if (outcome.failure)
        return Message{verb + QStringLiteral("失败: ") + *outcome.failure, MessageStrip::Kind::Error};
    if (outcome.succeeded + outcome.failed == 0)
        return std::nullopt;
    QString text = verb + QStringLiteral("完成: 成功%1个").arg(outcome.succeeded);
    if (outcome.failed > 0)
        text += QStringLiteral(", 失败%1个").arg(outcome.failed);
    // One failed number outweighs the blacklist flag: 3 succeeded and 1 failed gives "成功3个, 失败1个"
    // as a Warning either way, and so does 0 and 4.
    const MessageStrip::Kind kind = outcome.failed > 0 ? MessageStrip::Kind::Warning
                                    : blacklist        ? MessageStrip::Kind::Error
                                                       : MessageStrip::Kind::Success;
    return Message{text, kind};
}
