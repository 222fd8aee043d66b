#pragma once

#include "widgets/common/overlay_dialog.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>

class CustomButton;
class PhoneSession;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class SurfacePanel;

// The refund application for a received code: shows the code's details, lets the user choose up
// to three images (JPG/PNG, 5 MB each) as evidence, uploads them one after another and sends the
// application with their stored paths. Neither Escape nor a click outside closes it, so that
// chosen images are not lost by accident; "取消" closes it with Cancelled.
//
//     co_await RefundApplicationDialog::run(this, session);
class RefundApplicationDialog : public OverlayDialog
{
    Q_OBJECT

public:
    enum Outcome : int { Cancelled = Rejected, Applied = 2, AlreadyApplied = 3 };

    static constexpr int maxImages = 3;
    static constexpr std::int64_t maxImageBytes = 5 * 1024 * 1024;

    RefundApplicationDialog(QWidget *host, std::shared_ptr<PhoneSession> session);

    // The whole flow: opens the dialog over host and, once it has closed, shows what follows: the
    // voucher in a RefundResultDialog (and the customer-service link when chosen there) after
    // Applied, an orange strip over host's window after AlreadyApplied.
    static QCoro::Task<> run(QWidget *host, std::shared_ptr<PhoneSession> session);

    // The chosen images' paths, in the order chosen.
    QStringList selectedImages() const;
    bool isUploading() const { return _uploading; }
    bool isSubmitting() const { return _submitting; }

protected:
    QSize panelSizeFor(const QSize &windowSize) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tests open the customer-service link directly.
    friend class TestRefundDialogs;

    struct ChosenImage
    {
        QString path;
        QString name;
        std::int64_t bytes = 0;
    };

    QCoro::Task<> _selectImages();
    QCoro::Task<> _submitRefund();
    // Opens the customer-service link; tells the user where to go when it cannot be opened.
    QCoro::Task<> _contactCustomerService();
    // The same with dialog gone or closed: then a failure shows nothing.
    static QCoro::Task<> openCustomerService(QPointer<RefundApplicationDialog> dialog);

    void failSubmission(const QString &reason);
    void removeImage(int index);
    void rebuildImageList();
    QWidget *makeImageRow(const ChosenImage &image, int index);
    void updateControls();

    std::shared_ptr<PhoneSession> _session;
    // The voucher of an application that went through, shared with run(), which reads it after
    // the dialog has gone.
    std::shared_ptr<QString> _voucher = std::make_shared<QString>();
    QList<ChosenImage> _images;
    bool _uploading = false;
    bool _submitting = false;

    QWidget *_titleRow = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    SurfacePanel *_imageBox = nullptr;
    QVBoxLayout *_imageList = nullptr;
    QList<QWidget *> _imageRows; // in the order of _images
    CustomButton *_selectButton = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_progressText = nullptr;
    QWidget *_buttonRow = nullptr;
    CustomButton *_cancelButton = nullptr;
    CustomButton *_submitButton = nullptr;
};
