#pragma once

#include "widgets/common/overlay_dialog.h"

class CustomButton;

// Help about a received code that looks wrong: lists the usual problems and offers to contact
// customer service. "知道了", Escape and a click outside close it; "联系客服" closes it with
// ContactSupport, and the caller then opens the customer-service link.
//
//     const bool contact = co_await SmsHelpDialog::ask(this);
//     if (!self || !contact) co_return;
class SmsHelpDialog : public OverlayDialog
{
    Q_OBJECT

public:
    enum Outcome : int { Dismissed = Rejected, ContactSupport = Accepted };

    explicit SmsHelpDialog(QWidget *host);

    // Opens the help over host; true when the user chose "联系客服".
    static QCoro::Task<bool> ask(QWidget *host);

protected:

private:
    CustomButton *_dismissButton = nullptr;
    CustomButton *_contactButton = nullptr;
};
