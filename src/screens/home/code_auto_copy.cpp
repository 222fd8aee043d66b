#include "screens/home/code_auto_copy.h"

#include "models/phone_session_model.h"
#include "platform/clipboard.h"
#include "screens/home/home_style.h"
#include "utils/logger.h"
#include "utils/storage_helper.h"
#include "widgets/common/message_strip.h"

#include <QWidget>

CodeAutoCopy::CodeAutoCopy(NumberSessions *numbers, std::function<QWidget *()> receptionShown, QObject *parent)
    : QObject(parent)
    , _receptionShown(std::move(receptionShown))
{
    // Connected before any page: the session is marked copied before a card announces it.
    connect(numbers, &NumberSessions::codeArrived, this, &CodeAutoCopy::onArrival);
}

void CodeAutoCopy::onArrival(const NumberSessions::SessionPtr &session)
{
    if (!StorageHelper::codeAutoCopyEnabled())
        return;
    const QString text = session->hasReceivedCode() ? *session->code : session->content.value_or(QString());
    if (text.isEmpty())
        return;
    if (const std::optional<QString> failure = Clipboard::copyPrivately(text)) {
        AppLogger::warning(QStringLiteral("到码自动复制失败: ") + *failure, QStringLiteral("CodeAutoCopy"));
        return;
    }
    session->copiedOnArrival = true;
    if (QWidget *page = _receptionShown ? _receptionShown() : nullptr)
        MessageStrip::showMessage(page, QStringLiteral("验证码 ") + text + QStringLiteral(" 已复制"),
                                  MessageStrip::Kind::Success, Theme::codeAutoCopyStripDuration);
}
