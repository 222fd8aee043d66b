/*
 * Builds the notice about an update that was not installed, from the reason and paths in a
 * FailedUpdate. The constructor lays out the facts, then the advice, then one button, and nothing
 * changes after that. Closing it carries no decision: UpdateFlow::showFailedUpdate() waits for the
 * result and ignores its value.
 */
#include "screens/update/update_failed_dialog.h"

#include "build_config.h"
#include "screens/update/update_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Escape may close this dialog, unlike the forced update, because nothing depends on how it is
// closed. A click outside still does not, so a stray click cannot remove the text before it is
// read.
UpdateFailedDialog::UpdateFailedDialog(QWidget *host, const FailedUpdate &failed)
    : OverlayDialog(host, Options{.closeOnEscape = true, .closeOnOutsideClick = false})
{
    const DialogStyle &style = Theme::updateDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("updateFailedDialog"));
    const QString title = tr("更新失败");
    const QString summary =
        tr("上次更新未能安装，客户端仍为版本 ") + QString::fromUtf8(BuildConfig::clientVersion) + tr("。");
    const QString reason = tr("原因: ") + failed.reason;
    // Shown with the platform's separators, so that a copied path fits the system's own tools: on
    // Windows C:/Apps/Client appears as C:\Apps\Client.
    const QString folder = tr("安装目录: ") + QDir::toNativeSeparators(failed.installDirectory);
    const QString log = tr("更新日志: ") + QDir::toNativeSeparators(failed.logPath);
    const QString advice = tr("请确认安装目录可以写入（例如将客户端安装到用户目录，或由管理员修改目录权限），"
                              "并关闭其他正在运行的客户端，然后重新启动客户端再次更新。如仍失败，请联系客服并提供更新日志。");
    setAccessibleName(title);
    setAccessibleDescription(QStringList{summary, reason, folder, log, advice}.join(QLatin1Char('\n')));

    addTitleRow(column, style, title, Icons::Kind::Warning, Theme::updateFailedIcon, tr("警告图标"));

    auto *body = new QVBoxLayout;
    body->setSpacing(style.lineSpacing);
    // These four lines hold the details a user may have to pass on, so their text can be selected
    // with the mouse. The advice is added after the loop, in its own style and without selection.
    for (const QString &line : {summary, reason, folder, log}) {
        QLabel *label = TextLabel::wrapped(line, style.text, panel());
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(label);
    }
    body->addSpacing(Theme::updateNoticeGap);
    body->addWidget(TextLabel::wrapped(advice, Theme::updateRestartNotice, panel()));
    column->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _closeButton = new CustomButton(tr("知道了"), ButtonType::primary, panel());
    _closeButton->setButtonSize(ButtonSize::medium);
    buttons->addWidget(_closeButton);
    column->addLayout(buttons);

    connect(_closeButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QWidget *UpdateFailedDialog::initialFocusWidget() const
{
    return _closeButton;
}
