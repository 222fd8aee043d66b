#pragma once

#include "widgets/common/custom_button.h"
#include "widgets/common/overlay_dialog.h"

// The confirmation of an operation on joined connections: a title, the question, an optional grey
// detail line below it, and the buttons "取消" and the confirming one. A click outside closes it as
// "取消" does.
class OperationConfirmDialog : public OverlayDialog
{
    Q_OBJECT

public:
    OperationConfirmDialog(QWidget *host, const QString &title, const QString &message, const QString &detail,
                           const QString &confirmText, ButtonTone confirmTone);

    // Opens the dialog over host and completes with true only when the user confirms.
    static QCoro::Task<bool> ask(QWidget *host, QString title, QString message, QString detail, QString confirmText,
                                 ButtonTone confirmTone);

    CustomButton *confirmButton() const { return _confirmButton; }
    CustomButton *cancelButton() const { return _cancelButton; }

protected:
    QWidget *initialFocusWidget() const override { return _cancelButton; }

private:
    CustomButton *_cancelButton = nullptr;
    CustomButton *_confirmButton = nullptr;
};
