#pragma once

#include "models/failed_update.h"
#include "widgets/common/overlay_dialog.h"

class CustomButton;

// The update that could not be installed, shown at the start after the updater has put the old
// client back: why, the installation's folder and the updater's log (both can be selected and
// copied), and what the user can do. "知道了" or Escape closes it; the client then runs on in the
// version it has.
class UpdateFailedDialog : public OverlayDialog
{
    Q_OBJECT

public:
    UpdateFailedDialog(QWidget *host, const FailedUpdate &failed);

    CustomButton *closeButton() const { return _closeButton; }

protected:
    QWidget *initialFocusWidget() const override;

private:
    CustomButton *_closeButton = nullptr;
};
