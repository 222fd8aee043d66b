#include "screens/recharge/payment_warning_dialog.h"

#include "utils/price_text.h"
#include "utils/theme.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The tinted box of the reminder: the amount, then the reminders.
QWidget *reminderBox(double amount, QWidget *panel)
{
    auto *box = new QFrame(panel);
    box->setObjectName(QStringLiteral("paymentWarningBox"));
    box->setStyleSheet(QStringLiteral("QFrame#paymentWarningBox { background: %1; border: 1px solid %2;"
                                      " border-radius: %3px; }")
                           .arg(Theme::rechargeWarningBox.name(), Theme::rechargeWarningBoxBorder.name())
                           .arg(Theme::rechargeDialogBoxRadius));
    auto *boxColumn = new QVBoxLayout(box);
    const int boxPadding = Theme::rechargeDialogBoxPadding;
    boxColumn->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    boxColumn->setSpacing(Theme::rechargeDialogLineSpacing);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    auto *walletIcon = new QLabel(box);
    const int iconPx = Theme::rechargeDialogAmountIconPx;
    walletIcon->setFixedSize(iconPx, iconPx);
    walletIcon->setPixmap(Icons::icon(Icons::Kind::Wallet, Theme::rechargeWarningAmountIcon)
                              .pixmap(QSize(iconPx, iconPx), box->devicePixelRatioF()));
    walletIcon->setAccessibleName(QString());
    amountRow->addWidget(walletIcon);
    amountRow->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("充值金额：") + PriceText::yuan(amount),
                                            Theme::rechargeDialogTextPx + 1, Theme::rechargeDialogTitle, box,
                                            QFont::Bold),
                         1);
    boxColumn->addLayout(amountRow);
    boxColumn->addSpacing(4);
    const int px = Theme::rechargeDialogTextPx;
    boxColumn->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("重要提醒："), px, Theme::rechargeDialogTitle, box,
                                            QFont::DemiBold));
    boxColumn->addWidget(
        TextLabel::wrapped(PaymentWarningDialog::tr("• 本系统仅支持 USDT 充值"), px, Theme::rechargeDialogText, box));
    boxColumn->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("• 请按照支付页面中的 USDT 实际展示金额进行转账"),
                                            px, Theme::rechargeDialogText, box, QFont::Bold));
    QLabel *mismatch = TextLabel::wrapped(PaymentWarningDialog::tr("• 转账金额不一致可能导致无法到账"), px,
                                          Theme::rechargeWarningRed, box);
    mismatch->setObjectName(QStringLiteral("paymentWarningMismatch"));
    boxColumn->addWidget(mismatch);
    boxColumn->addWidget(
        TextLabel::wrapped(PaymentWarningDialog::tr("• 请确保在有效期内完成支付"), px, Theme::rechargeDialogText, box));
    return box;
}

} // namespace

PaymentWarningDialog::PaymentWarningDialog(QWidget *host, double amount)
    : ConfirmDialog(
          host,
          Content{.title = tr("支付提醒"),
                  .body = [amount](QWidget *panel) -> QList<QWidget *> { return {reminderBox(amount, panel)}; },
                  .confirmText = tr("我已知晓，继续支付")},
          Layout{.spacing = Theme::rechargeDialogSpacing,
                 .spaceBeforeButtons = 0,
                 .buttonSize = ButtonSize::medium,
                 .titleIcon = TitleIcon{.kind = Icons::Kind::Warning,
                                        .colour = Theme::rechargeWarningIcon,
                                        .px = Theme::rechargeDialogTitleIconPx,
                                        .spacing = Theme::rechargeDialogTitleSpacing,
                                        .accessibleName = tr("警告")}},
          Options{.closeOnEscape = false, .closeOnOutsideClick = false})
{
    setPanelWidth(Theme::rechargeWarningDialogWidth);
    setObjectName(QStringLiteral("paymentWarningDialog"));
}

QCoro::Task<bool> PaymentWarningDialog::ask(QWidget *host, double amount)
{
    return ConfirmDialog::ask(new PaymentWarningDialog(host, amount));
}
