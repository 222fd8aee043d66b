/*
 * Builds a help panel of a title row, some lines of text and two buttons, and turns the way it was
 * closed into a yes or no. The constructor wires each button to done() with its own outcome; ask()
 * opens the dialog, suspends until that outcome arrives and compares it.
 */
#include "screens/info_reception/sms_help_dialog.h"

#include "screens/info_reception/reception_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SmsHelpDialog::SmsHelpDialog(QWidget *host)
    : OverlayDialog(host, Options{.closeOnEscape = true, .closeOnOutsideClick = true})
{
    const DialogStyle &style = Theme::refundHelpDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("smsHelpDialog"));
    const QString title = tr("收到的验证码有问题？");
    setAccessibleName(title);

    addTitleRow(column, style, title, Icons::Kind::Help, Theme::refundTitleIcon, tr("帮助"));

    auto *body = new QVBoxLayout;
    body->setSpacing(style.lineSpacing);
    const QStringList lines{tr("如果您遇到以下问题："), tr("• 验证码延迟接收"), tr("• 验证码格式异常"),
                            tr("• 收到多条验证码"),     tr("• 其他接收问题"),   tr("请联系客服人员协助处理。")};
    // One label per line, so that the layout's line spacing applies between them and each wraps on
    // its own.
    for (const QString &line : lines)
        body->addWidget(TextLabel::wrapped(line, style.text, panel()));
    column->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.buttonSpacing);
    // The leading stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    _dismissButton = new CustomButton(tr("知道了"), ButtonType::outline, panel());
    _dismissButton->setButtonSize(ButtonSize::medium);
    _contactButton = new CustomButton(tr("联系客服"), ButtonType::primary, panel());
    _contactButton->setButtonSize(ButtonSize::medium);
    _contactButton->setIconKind(Icons::Kind::Support);
    buttons->addWidget(_dismissButton);
    buttons->addWidget(_contactButton);
    column->addLayout(buttons);

    connect(_dismissButton, &QAbstractButton::clicked, this, [this] { done(Dismissed); });
    connect(_contactButton, &QAbstractButton::clicked, this, [this] { done(ContactSupport); });
}

QCoro::Task<bool> SmsHelpDialog::ask(QWidget *host)
{
    auto *dialog = new SmsHelpDialog(host);
    dialog->open();
    const int result = co_await dialog->result();
    // Dismissed equals the dialog's Rejected, so a rejected dialog gives false just as the dismiss
    // button does.
    co_return result == ContactSupport;
}
