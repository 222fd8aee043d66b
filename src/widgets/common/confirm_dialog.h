#pragma once

#include "widgets/common/custom_button.h"
#include "widgets/common/overlay_dialog.h"

class QLabel;

// A confirmation: a title, a message and two buttons, "取消" and a confirming button whose text,
// kind and tone the caller gives. The confirming button accepts the dialog; "取消", Escape and
// (where the options allow) a click outside reject it. "取消" has the focus when it opens, so a
// stray Enter never confirms.
//
//     const bool confirmed = co_await ConfirmDialog::ask(this, tr("释放手机号"), text, tr("确定释放"),
//                                                         ButtonType::primary, ButtonTone::warning);
//     if (!self || !confirmed) co_return;
class ConfirmDialog : public OverlayDialog
{
    Q_OBJECT

public:
    ConfirmDialog(QWidget *host, QString title, QString message, QString confirmText,
                  ButtonType confirmKind = ButtonType::primary, ButtonTone confirmTone = ButtonTone::brand,
                  Options options = {});

    // Opens a confirmation over host and completes with true only when the user confirms.
    static QCoro::Task<bool> ask(QWidget *host, QString title, QString message, QString confirmText,
                                 ButtonType confirmKind = ButtonType::primary,
                                 ButtonTone confirmTone = ButtonTone::brand, Options options = {});

    CustomButton *confirmButton() const { return _confirmButton; }
    CustomButton *cancelButton() const { return _cancelButton; }

protected:
    QWidget *initialFocusWidget() const override { return _cancelButton; }

private:
    QLabel *_title = nullptr;
    QLabel *_message = nullptr;
    CustomButton *_cancelButton = nullptr;
    CustomButton *_confirmButton = nullptr;
};
