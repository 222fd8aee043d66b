#pragma once

#include "widgets/common/overlay_dialog.h"

class CustomButton;
class QLabel;
class QToolButton;

// The voucher of a refund application that went through: "申请成功", the voucher number (selectable,
// with a copy button) and one button, "联系客服", which closes it with ContactSupport. Neither
// Escape nor a click outside closes it: the number is to be noted first.
//
//     const bool contact = co_await RefundResultDialog::present(host, voucher);
//     if (contact) ... open the customer-service link
class RefundResultDialog : public OverlayDialog
{
    Q_OBJECT

public:
    enum Outcome : int { ContactSupport = Accepted };

    RefundResultDialog(QWidget *host, QString voucher);

    // Opens the result over host; true when the user chose "联系客服" (false only when host went
    // away first).
    static QCoro::Task<bool> present(QWidget *host, QString voucher);

    QString voucher() const { return _voucher; }

protected:
    // The voucher: read out first, and ready to be selected with the keyboard.
    QWidget *initialFocusWidget() const override;

private:
    void copyVoucher();

    QString _voucher;
    QLabel *_voucherLabel = nullptr;
    QToolButton *_copyButton = nullptr;
    CustomButton *_contactButton = nullptr;
};
