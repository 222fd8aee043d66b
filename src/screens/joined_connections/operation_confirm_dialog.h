#pragma once

#include "widgets/common/confirm_dialog.h"

// The confirmation of an operation on joined connections: a title, the question, an optional grey
// detail line below it, and the buttons "取消" and the confirming one. A click outside closes it as
// "取消" does.
class OperationConfirmDialog : public ConfirmDialog
{
    Q_OBJECT

public:
    OperationConfirmDialog(QWidget *host, const QString &title, const QString &message, const QString &detail,
                           const QString &confirmText, ButtonTone confirmTone);

    // Opens the dialog over host and completes with true only when the user confirms.
    static QCoro::Task<bool> ask(QWidget *host, QString title, QString message, QString detail, QString confirmText,
                                 ButtonTone confirmTone);
};
