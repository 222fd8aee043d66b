#pragma once

#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/overlay_dialog.h"

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

// A confirmation: a title, a message, an optional body below it, and two buttons, "取消" and a
// confirming button whose text, kind and tone the caller gives. The confirming button accepts the
// dialog; "取消", Escape and (where the options allow) a click outside reject it. "取消" has the
// focus when it opens, so a stray Enter never confirms. Every text is shown as plain text.
// Assistive technology reads the title as the dialog's name, and the message and the texts of the
// body's labels, one a line, as its description.
//
//     const bool confirmed = co_await ConfirmDialog::ask(this, tr("释放手机号"), text, tr("确定释放"),
//                                                         ButtonType::primary, ButtonTone::warning);
//     if (!self || !confirmed) co_return;
//
// A kind of confirmation that says more (the joining of a connection code, the reminder before a
// payment) builds on it with a body and a layout of its own.
class ConfirmDialog : public OverlayDialog
{
    Q_OBJECT

public:
    // An icon before the title, in the size and at the distance the layout's style gives.
    struct TitleIcon
    {
        Icons::Kind kind{};
        QColor colour{};
        QString accessibleName{};
    };

    // What the dialog says.
    struct Content
    {
        QString title{};
        // Empty for none.
        QString message{};
        // Makes the widgets shown below the message, in order, as children of the panel it is given.
        std::function<QList<QWidget *>(QWidget *panel)> body{};
        QString confirmText{};
        ButtonType confirmKind = ButtonType::primary;
        ButtonTone confirmTone = ButtonTone::brand;
    };

    // How the column is laid out; the defaults are those of the plain confirmation.
    struct Layout
    {
        // The panel's width and padding, the title's and the message's texts, the spacing between
        // the title, the message and the body's widgets, the title icon and the buttons' spacing.
        DialogStyle style = Theme::confirmDialog;
        // Added below the title, and above the buttons.
        int spaceAfterTitle = 0;
        int spaceBeforeButtons = 12;
        // The buttons' size; none: the default size, Theme::confirmButtonHeight high.
        std::optional<ButtonSize> buttonSize{};
        // The title can be selected with the mouse, as the message always can.
        bool selectableTitle = false;
        std::optional<TitleIcon> titleIcon{};
    };

    ConfirmDialog(QWidget *host, Content content, Layout layout, Options options);
    // The plain confirmation: a title, a message and the buttons.
    ConfirmDialog(QWidget *host, QString title, QString message, QString confirmText,
                  ButtonType confirmKind = ButtonType::primary, ButtonTone confirmTone = ButtonTone::brand,
                  Options options = {});

    // Opens a plain confirmation over host and completes with true only when the user confirms.
    static QCoro::Task<bool> ask(QWidget *host, QString title, QString message, QString confirmText,
                                 ButtonType confirmKind = ButtonType::primary,
                                 ButtonTone confirmTone = ButtonTone::brand, Options options = {});
    // Opens dialog and completes with true only when the user confirms.
    static QCoro::Task<bool> ask(ConfirmDialog *dialog);

    CustomButton *confirmButton() const { return _confirmButton; }
    CustomButton *cancelButton() const { return _cancelButton; }

protected:
    QWidget *initialFocusWidget() const override { return _cancelButton; }

private:
    CustomButton *_cancelButton = nullptr;
    CustomButton *_confirmButton = nullptr;
};
