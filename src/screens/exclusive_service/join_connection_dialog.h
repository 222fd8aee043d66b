#pragma once

#include "models/connection_model.h"
#include "widgets/common/confirm_dialog.h"

// Asks before a connection code is joined: the code, its project and its price. "确定加入"
// accepts; "取消", Escape and a click outside reject. "取消" has the focus when it opens.
//
//     const bool confirmed = co_await JoinConnectionDialog::ask(this, connection);
//     if (!self || !confirmed) co_return;
class JoinConnectionDialog : public ConfirmDialog
{
    Q_OBJECT

public:
    JoinConnectionDialog(QWidget *host, const ConnectionCode &connection);

    // Opens the dialog over host; true only when the user confirms.
    static QCoro::Task<bool> ask(QWidget *host, ConnectionCode connection);
};
