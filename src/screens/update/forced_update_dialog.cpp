/*
 * Builds the dialog that asks for a required update and reports the choice as the overlay's
 * result. The constructor puts a title, two version lines, three notices and two buttons into one
 * column, and the buttons are wired straight to reject() and accept(). The dialog downloads and
 * ends nothing itself: whoever awaits its result has to act on it.
 */
#include "screens/update/forced_update_dialog.h"

#include "build_config.h"
#include "screens/update/update_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

// Escape and outside clicks are turned off because either would close the dialog without one of
// the two buttons being chosen.
ForcedUpdateDialog::ForcedUpdateDialog(QWidget *host, const UpdateInfo &info)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
{
    const DialogStyle &style = Theme::updateDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("forcedUpdateDialog"));
    const QString title = tr("强制更新");
    const QString current = tr("当前版本: ") + QString::fromUtf8(BuildConfig::clientVersion);
    const QString latest = tr("最新版本: ") + info.version;
    const QString reason = tr("发现重要更新，必须立即更新才能继续使用。");
    const QString restartNotice = tr("注意：更新过程中应用将会重启");
    const QString refuseNotice = tr("⚠️ 如不更新，请选择退出应用");
    setAccessibleName(title);
    // Built from the same strings as the labels below and in the same order, so a screen reader
    // announces what is on screen. A line added to the body has to be added here too.
    setAccessibleDescription(QStringList{current, latest, reason, restartNotice, refuseNotice}.join(QLatin1Char('\n')));

    addTitleRow(column, style, title, Icons::Kind::Update, Theme::updateForcedIcon, tr("更新图标"));

    auto *body = new QVBoxLayout;
    body->setSpacing(style.lineSpacing);
    body->addWidget(TextLabel::wrapped(current, style.text, panel()));
    body->addWidget(TextLabel::wrapped(latest, style.text, panel()));
    body->addSpacing(Theme::updateNoticeGap);
    body->addWidget(TextLabel::wrapped(reason, style.text, panel()));
    body->addWidget(TextLabel::wrapped(restartNotice, Theme::updateRestartNotice, panel()));
    body->addWidget(TextLabel::wrapped(refuseNotice, Theme::updateRefuseNotice, panel()));
    column->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.buttonSpacing);
    // The stretch takes the spare width in front of the buttons, which moves both to the end of
    // the row.
    buttons->addStretch(1);
    _quitButton = new CustomButton(tr("退出应用"), ButtonType::text, panel());
    _quitButton->setTone(ButtonTone::danger);
    _quitButton->setButtonSize(ButtonSize::medium);
    _updateButton = new CustomButton(tr("立即更新"), ButtonType::primary, panel());
    _updateButton->setTone(ButtonTone::notice);
    _updateButton->setButtonSize(ButtonSize::medium);
    _updateButton->setIconKind(Icons::Kind::Update);
    buttons->addWidget(_quitButton);
    buttons->addWidget(_updateButton);
    column->addLayout(buttons);

    // UpdateFlow::showUpdateDialog() compares the result with Accepted, so this button makes it
    // return false and the update button makes it return true.
    connect(_quitButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_updateButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QWidget *ForcedUpdateDialog::initialFocusWidget() const
{
    // Set by the constructor, so it is valid whenever the finished dialog is asked for its focus
    // widget. The focus starts on updating, not on quitting.
    return _updateButton;
}
