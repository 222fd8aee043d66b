/*
 * Builds the reminder shown before a payment order is created. reminderBox() makes the tinted box
 * with the amount and the bullet lines, and the constructor hands it to ConfirmDialog as the body,
 * along with a warning icon and the caption of the confirming button. ask() opens the dialog and
 * passes on the answer of the base class. The amount is only displayed here; checking it is up to
 * the caller.
 */
#include "screens/recharge/payment_warning_dialog.h"

#include "screens/recharge/recharge_style.h"
#include "utils/price_text.h"
#include "widgets/common/icons.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The tinted box of the reminder: the amount, then the reminders.
QWidget *reminderBox(double amount, QWidget *panel)
{
    // The same style that the constructor gives to the dialog's layout, so the lines in the box
    // match the rest of the panel.
    const DialogStyle &style = Theme::rechargeWarningDialog;
    QFrame *box = SurfacePanel::framed(QStringLiteral("paymentWarningBox"), Theme::rechargeWarningBox, panel);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(Theme::rechargeWarningBox.margins());
    boxColumn->setSpacing(style.lineSpacing);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    auto *walletIcon = new QLabel(box);
    const int iconPx = Theme::rechargeWarningAmountIconPx;
    walletIcon->setFixedSize(iconPx, iconPx);
    // Rendered for the device pixel ratio of the box, so the icon stays sharp on scaled screens.
    walletIcon->setPixmap(Icons::icon(Icons::Kind::Wallet, Theme::rechargeWarningAmountIcon)
                              .pixmap(QSize(iconPx, iconPx), box->devicePixelRatioF()));
    // The icon only decorates the amount beside it, so it gets no name to be read out.
    walletIcon->setAccessibleName(QString());
    amountRow->addWidget(walletIcon);
    // The free function has no tr() of its own; borrowing the dialog's keeps these texts in the
    // same translation context as those of the constructor. The stretch of 1 gives the label the
    // width left beside the icon, so a long amount has room before it wraps.
    amountRow->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("充值金额：") + PriceText::yuan(amount),
                                            Theme::rechargeWarningAmount, box),
                         1);
    boxColumn->addLayout(amountRow);
    boxColumn->addSpacing(4);
    boxColumn->addWidget(
        TextLabel::wrapped(PaymentWarningDialog::tr("重要提醒："), Theme::rechargeWarningHeading, box));
    boxColumn->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("• 本系统仅支持 USDT 充值"), style.text, box));
    boxColumn->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("• 请按照支付页面中的 USDT 实际展示金额进行转账"),
                                            style.text.withWeight(QFont::Bold), box));
    QLabel *mismatch = TextLabel::wrapped(PaymentWarningDialog::tr("• 转账金额不一致可能导致无法到账"),
                                          Theme::rechargeWarningMismatch, box);
    mismatch->setObjectName(QStringLiteral("paymentWarningMismatch"));
    boxColumn->addWidget(mismatch);
    boxColumn->addWidget(TextLabel::wrapped(PaymentWarningDialog::tr("• 请确保在有效期内完成支付"), style.text, box));
    return box;
}

} // namespace

// The body captures the amount by value, so it does not depend on when the base class calls it.
// Escape and outside clicks are switched off, which makes the user answer with a button.
PaymentWarningDialog::PaymentWarningDialog(QWidget *host, double amount)
    : ConfirmDialog(
          host,
          Content{.title = tr("支付提醒"),
                  .body = [amount](QWidget *panel) -> QList<QWidget *> { return {reminderBox(amount, panel)}; },
                  .confirmText = tr("我已知晓，继续支付")},
          Layout{.style = Theme::rechargeWarningDialog,
                 .spaceBeforeButtons = 0,
                 .buttonSize = ButtonSize::medium,
                 .titleIcon = TitleIcon{.kind = Icons::Kind::Warning,
                                        .colour = Theme::rechargeWarningIcon,
                                        .accessibleName = tr("警告")}},
          Options{.closeOnEscape = false, .closeOnOutsideClick = false})
{
    setObjectName(QStringLiteral("paymentWarningDialog"));
}

QCoro::Task<bool> PaymentWarningDialog::ask(QWidget *host, double amount)
{
    return ConfirmDialog::ask(new PaymentWarningDialog(host, amount));
}
