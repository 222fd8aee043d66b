/*
 * Fills in the parts ConfirmDialog takes for a question about an operation: title, message, an
 * optional grey line as its body, and the caption and tone of the confirming button. ask() builds
 * such a dialog and returns the task of the base class, which does the waiting and answering.
 */
#include "screens/joined_connections/operation_confirm_dialog.h"

#include "screens/joined_connections/joined_connections_style.h"
#include "widgets/common/text_label.h"

OperationConfirmDialog::OperationConfirmDialog(QWidget *host, const QString &title, const QString &message,
                                               const QString &detail, const QString &confirmText,
                                               ButtonTone confirmTone)
    : ConfirmDialog(host,
                    Content{.title = title,
                            .message = message,
                            .body = [&detail](QWidget *panel) -> QList<QWidget *> {
                                // An empty detail gives an empty widget list, so no blank label is
                                // added. The lambda holds detail by reference and may run only
                                // while that argument lives.
                                if (detail.isEmpty())
                                    return {};
                                return {TextLabel::wrapped(detail, Theme::joinedGrey, panel)};
                            },
                            .confirmText = confirmText,
                            .confirmTone = confirmTone},
                    Layout{.spaceBeforeButtons = Theme::joinedDialogSpacing, .buttonSize = ButtonSize::medium},
                    Options{})
{
    setObjectName(QStringLiteral("operationConfirmDialog"));
}

QCoro::Task<bool> OperationConfirmDialog::ask(QWidget *host, QString title, QString message, QString detail,
                                              QString confirmText, ButtonTone confirmTone)
{
    return ConfirmDialog::ask(new OperationConfirmDialog(host, title, message, detail, confirmText, confirmTone));
}
