#include "screens/update/forced_update_dialog.h"

#include "build_config.h"
#include "utils/theme.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

ForcedUpdateDialog::ForcedUpdateDialog(QWidget *host, const UpdateInfo &info)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
{
    setPanelWidth(Theme::updateDialogWidth);
    setObjectName(QStringLiteral("forcedUpdateDialog"));
    const QString title = tr("强制更新");
    const QString current = tr("当前版本: ") + QString::fromUtf8(BuildConfig::clientVersion);
    const QString latest = tr("最新版本: ") + info.version;
    const QString reason = tr("发现重要更新，必须立即更新才能继续使用。");
    const QString restartNotice = tr("注意：更新过程中应用将会重启");
    const QString refuseNotice = tr("⚠️ 如不更新，请选择退出应用");
    setAccessibleName(title);
    setAccessibleDescription(QStringList{current, latest, reason, restartNotice, refuseNotice}.join(QLatin1Char('\n')));

    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::updatePadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::updateSectionSpacing);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Theme::updateTitleSpacing);
    auto *icon = new QLabel(panel());
    const QSize iconSize(Theme::updateTitleIconPx, Theme::updateTitleIconPx);
    icon->setFixedSize(iconSize);
    icon->setPixmap(Icons::icon(Icons::Kind::Update, Theme::updateForcedIcon).pixmap(iconSize, devicePixelRatioF()));
    icon->setAccessibleName(tr("更新图标"));
    titleRow->addWidget(icon);
    titleRow->addWidget(TextLabel::wrapped(title, Theme::updateTitlePx, Theme::updateTitleText, panel(), QFont::Bold),
                        1);
    column->addLayout(titleRow);

    auto *body = new QVBoxLayout;
    body->setSpacing(Theme::updateLineSpacing);
    body->addWidget(TextLabel::wrapped(current, Theme::updateTextPx, Theme::updateBodyText, panel()));
    body->addWidget(TextLabel::wrapped(latest, Theme::updateTextPx, Theme::updateBodyText, panel()));
    body->addSpacing(Theme::updateNoticeGap);
    body->addWidget(TextLabel::wrapped(reason, Theme::updateTextPx, Theme::updateBodyText, panel()));
    body->addWidget(TextLabel::wrapped(restartNotice, Theme::updateSmallPx, Theme::updateRestartNotice, panel()));
    body->addWidget(
        TextLabel::wrapped(refuseNotice, Theme::updateSmallPx, Theme::updateRefuseNotice, panel(), QFont::Bold));
    column->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::updateButtonSpacing);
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

    connect(_quitButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_updateButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QWidget *ForcedUpdateDialog::initialFocusWidget() const
{
    return _updateButton;
}
