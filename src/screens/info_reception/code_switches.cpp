#include "screens/info_reception/code_switches.h"

#include "screens/info_reception/reception_style.h"
#include "utils/storage_helper.h"
#include "widgets/common/text_label.h"
#include "widgets/common/toggle_switch.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

namespace {

void addSwitch(QHBoxLayout *row, QWidget *parent, const QString &text, const QString &objectName,
               const QString &description, bool on, void (*remember)(bool))
{
    QLabel *label = TextLabel::create(text, Theme::optionsSwitchLabel, parent);
    auto *toggle = new ToggleSwitch(parent);
    toggle->setObjectName(objectName);
    toggle->setAccessibleName(text);
    toggle->setAccessibleDescription(description);
    toggle->setChecked(on);
    label->setBuddy(toggle);
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [remember](bool checked) { remember(checked); });
    row->addWidget(label);
    row->addWidget(toggle);
}

} // namespace

void CodeSwitches::addTo(QHBoxLayout *row, QWidget *parent)
{
    addSwitch(row, parent, QStringLiteral("到码通知"), QStringLiteral("codeNotificationSwitch"),
              QStringLiteral("窗口不在前台时收到验证码，发送桌面通知"), StorageHelper::codeNotificationsEnabled(),
              &StorageHelper::setCodeNotificationsEnabled);
    row->addSpacing(Theme::receptionHeaderButtonSpacing);
    addSwitch(row, parent, QStringLiteral("到码自动复制"), QStringLiteral("codeAutoCopySwitch"),
              QStringLiteral("收到验证码时立即复制到剪贴板，不进入剪贴板历史"), StorageHelper::codeAutoCopyEnabled(),
              &StorageHelper::setCodeAutoCopyEnabled);
}
