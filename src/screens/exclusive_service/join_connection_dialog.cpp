/*
 * Puts the question whether to join a connection code into a ConfirmDialog. The constructor adds
 * no behaviour of its own: it passes the texts, the layout and the closing options to the base
 * class, which runs the dialog. ask() creates the dialog and hands it to ConfirmDialog::ask(),
 * whose task carries the answer back to the caller.
 */
#include "screens/exclusive_service/join_connection_dialog.h"

#include "screens/exclusive_service/exclusive_service_style.h"
#include "utils/price_text.h"
#include "widgets/common/text_label.h"

#include <QLabel>

JoinConnectionDialog::JoinConnectionDialog(QWidget *host, const ConnectionCode &connection)
    : ConfirmDialog(host,
                    Content{.title = tr("加入对接"),
                            .message = tr("确定要加入对接码 \"") + connection.code + tr("\" 吗？"),
                            .body = [&connection](QWidget *panel) -> QList<QWidget *> {
                                // The body builder holds connection by reference, so it has to run
                                // while the constructor's argument still exists.
                                QLabel *project = TextLabel::wrapped(tr("项目：") + connection.projectName,
                                                                     Theme::exclusiveJoinProject, panel);
                                QLabel *price = TextLabel::wrapped(tr("价格：") + PriceText::yuan(connection.price),
                                                                   Theme::exclusivePrice, panel);
                                // Selectable, as the title and the question are.
                                for (QLabel *line : {project, price})
                                    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
                                return {project, price};
                            },
                            .confirmText = tr("确定加入")},
                    Layout{.style = Theme::exclusiveJoinDialog,
                           .spaceAfterTitle = 4,
                           .spaceBeforeButtons = 16,
                           .buttonSize = ButtonSize::medium,
                           .selectableTitle = true},
                    Options{.closeOnEscape = true, .closeOnOutsideClick = true})
{
    setObjectName(QStringLiteral("joinConnectionDialog"));
}

QCoro::Task<bool> JoinConnectionDialog::ask(QWidget *host, ConnectionCode connection)
{
    // A plain function, not a coroutine: the dialog is built before ask() returns, while the
    // connection parameter is still alive.
    return ConfirmDialog::ask(new JoinConnectionDialog(host, connection));
}
