#pragma once

#include "models/update_info.h"
#include "widgets/common/overlay_dialog.h"

class CustomButton;

// The forced update: the running and the announced version, why the user must update, and the
// only two ways out: "退出应用" closes it with Rejected, "立即更新" with Accepted. Neither Escape
// nor a click outside closes it.
class ForcedUpdateDialog : public OverlayDialog
{
    Q_OBJECT

public:
    ForcedUpdateDialog(QWidget *host, const UpdateInfo &info);

    CustomButton *quitButton() const { return _quitButton; }
    CustomButton *updateButton() const { return _updateButton; }

protected:
    QWidget *initialFocusWidget() const override;

private:
    CustomButton *_quitButton = nullptr;
    CustomButton *_updateButton = nullptr;
};
