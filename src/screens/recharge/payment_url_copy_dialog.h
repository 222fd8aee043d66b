#pragma once

#include "widgets/common/overlay_dialog.h"

class CustomButton;
class QTextEdit;

// Offered when the payment page cannot be opened: the address as selectable monospaced text in a
// grey box, to be copied into a browser by hand. "关闭", Escape and a click outside close it;
// "复制链接" puts the address on the clipboard and closes it with Copied. When the clipboard does
// not take the address the dialog stays open and emits copyFailed.
class PaymentUrlCopyDialog : public OverlayDialog
{
    Q_OBJECT

public:
    enum Outcome : int { Dismissed = Rejected, Copied = Accepted };

    PaymentUrlCopyDialog(QWidget *host, const QString &url);

    QString url() const { return _url; }
    CustomButton *closeButton() const { return _closeButton; }
    CustomButton *copyButton() const { return _copyButton; }

signals:
    void copyFailed(const QString &reason);

protected:
    QWidget *initialFocusWidget() const override;

private:
    void copy();
    void fitAddressHeight();

    QString _url;
    QTextEdit *_address = nullptr;
    CustomButton *_closeButton = nullptr;
    CustomButton *_copyButton = nullptr;
};
