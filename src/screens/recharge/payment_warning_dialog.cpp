#include "screens/recharge/payment_warning_dialog.h"

#include "utils/price_text.h"
#include "utils/theme.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, int pixels, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    QLabel *label = TextLabel::create(text, pixels, colour, parent, weight);
    label->setWordWrap(true);
    return label;
}

QLabel *iconLabel(Icons::Kind kind, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(Icons::icon(kind, colour).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    return label;
}

} // namespace

PaymentWarningDialog::PaymentWarningDialog(QWidget *host, double amount)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
{
    setPanelWidth(Theme::rechargeWarningDialogWidth);
    setObjectName(QStringLiteral("paymentWarningDialog"));
    const QString title = tr("支付提醒");
    const QString amountText = tr("充值金额：") + PriceText::yuan(amount);
    const QStringList notes{tr("• 本系统仅支持 USDT 充值"), tr("• 请按照支付页面中的 USDT 实际展示金额进行转账"),
                            tr("• 转账金额不一致可能导致无法到账"), tr("• 请确保在有效期内完成支付")};
    setAccessibleName(title);
    setAccessibleDescription(amountText + QLatin1Char('\n') + tr("重要提醒：") + QLatin1Char('\n') +
                             notes.join(QLatin1Char('\n')));

    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::rechargeDialogPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::rechargeDialogSpacing);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Theme::rechargeDialogTitleSpacing);
    QLabel *warningIcon =
        iconLabel(Icons::Kind::Warning, Theme::rechargeWarningIcon, Theme::rechargeDialogTitleIconPx, panel());
    warningIcon->setAccessibleName(tr("警告"));
    titleRow->addWidget(warningIcon);
    titleRow->addWidget(textLabel(title, Theme::rechargeDialogTitlePx, QFont::Bold, Theme::rechargeDialogTitle, panel()),
                        1);
    column->addLayout(titleRow);

    // The tinted box: the amount, then the reminders.
    auto *box = new QFrame(panel());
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
    QLabel *walletIcon =
        iconLabel(Icons::Kind::Wallet, Theme::rechargeWarningAmountIcon, Theme::rechargeDialogAmountIconPx, box);
    walletIcon->setAccessibleName(QString());
    amountRow->addWidget(walletIcon);
    amountRow->addWidget(textLabel(amountText, Theme::rechargeDialogTextPx + 1, QFont::Bold, Theme::rechargeDialogTitle,
                                   box),
                         1);
    boxColumn->addLayout(amountRow);
    boxColumn->addSpacing(4);
    boxColumn->addWidget(textLabel(tr("重要提醒："), Theme::rechargeDialogTextPx, QFont::DemiBold,
                                   Theme::rechargeDialogTitle, box));
    boxColumn->addWidget(textLabel(notes[0], Theme::rechargeDialogTextPx, QFont::Normal, Theme::rechargeDialogText, box));
    boxColumn->addWidget(textLabel(notes[1], Theme::rechargeDialogTextPx, QFont::Bold, Theme::rechargeDialogText, box));
    QLabel *mismatch = textLabel(notes[2], Theme::rechargeDialogTextPx, QFont::Normal, Theme::rechargeWarningRed, box);
    mismatch->setObjectName(QStringLiteral("paymentWarningMismatch"));
    boxColumn->addWidget(mismatch);
    boxColumn->addWidget(textLabel(notes[3], Theme::rechargeDialogTextPx, QFont::Normal, Theme::rechargeDialogText, box));
    column->addWidget(box);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::rechargeDialogButtonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, panel());
    _cancelButton->setButtonSize(ButtonSize::medium);
    _confirmButton = new CustomButton(tr("我已知晓，继续支付"), ButtonType::primary, panel());
    _confirmButton->setButtonSize(ButtonSize::medium);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);

    connect(_cancelButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_confirmButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QWidget *PaymentWarningDialog::initialFocusWidget() const
{
    // A stray Enter never starts a payment.
    return _cancelButton;
}

QCoro::Task<bool> PaymentWarningDialog::ask(QWidget *host, double amount)
{
    auto *dialog = new PaymentWarningDialog(host, amount);
    dialog->open();
    const int result = co_await dialog->result();
    co_return result == Accepted;
}
