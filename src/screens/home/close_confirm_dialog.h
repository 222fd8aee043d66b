#pragma once

#include "widgets/common/overlay_dialog.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class CustomButton;
class NumberSessions;

// Asks before the window closes while numbers still wait for their codes, which would no longer
// come once the client has ended: a title, how many wait, and three buttons. "取消", Escape and a
// click outside keep the window (Cancelled); "直接关闭" closes it with the numbers left as they are
// (CloseOnly); "全部释放并关闭" hands the waiting numbers back first and closes with Released once
// every project's request went through, or with ReleaseFailed. While that release runs no button,
// key or click outside closes the dialog; "取消" has the focus when it opens, so a stray Enter
// closes nothing. Assistive technology reads the title as the dialog's name and the message as its
// description.
//
//     const bool close = co_await CloseConfirmDialog::run(this, numbers);
//     if (!self || !close) co_return;
class CloseConfirmDialog : public OverlayDialog
{
    Q_OBJECT

public:
    enum Outcome : int { Cancelled = Rejected, CloseOnly = 2, Released = 3, ReleaseFailed = 4 };

    // The message counts numbers' waiting numbers as they are now.
    CloseConfirmDialog(QWidget *host, NumberSessions *numbers);

    // The whole question: opens the dialog over host and completes with true when the window is
    // to close. After ReleaseFailed a red strip over host's window names each project whose
    // release failed, with the platform's reason.
    static QCoro::Task<bool> run(QWidget *host, NumberSessions *numbers);

    CustomButton *cancelButton() const { return _cancelButton; }
    CustomButton *closeButton() const { return _closeButton; }
    CustomButton *releaseButton() const { return _releaseButton; }
    bool isReleasing() const { return _releasing; }

protected:
    QWidget *initialFocusWidget() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _releaseAndClose();
    void setReleasing(bool releasing);

    QPointer<NumberSessions> _numbers;
    // Why the release failed, one line a project, shared with run(), which reads it after the
    // dialog has gone.
    std::shared_ptr<QStringList> _failures = std::make_shared<QStringList>();
    bool _releasing = false;

    CustomButton *_cancelButton = nullptr;
    CustomButton *_closeButton = nullptr;
    CustomButton *_releaseButton = nullptr;
};
