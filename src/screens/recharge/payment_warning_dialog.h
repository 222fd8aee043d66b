#pragma once

#include "widgets/common/confirm_dialog.h"

// The reminder before a payment order: the amount, and that only USDT is accepted at the amount
// the payment page shows. It closes only by its buttons: "取消" gives false, "我已知晓，继续支付"
// true; neither Escape nor a click outside closes it. It also goes (with false) when its host does.
//
//     const bool confirmed = co_await PaymentWarningDialog::ask(this, amount);
//     if (!self || !confirmed) co_return;
class PaymentWarningDialog : public ConfirmDialog
{
    Q_OBJECT

public:
    PaymentWarningDialog(QWidget *host, double amount);

    // Opens the reminder over host; true only when the user chose to go on.
    static QCoro::Task<bool> ask(QWidget *host, double amount);
};
