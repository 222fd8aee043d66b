#include "screens/info_reception/refund_application_dialog.h"

#include "models/phone_session_model.h"
#include "models/refund_model.h"
#include "platform/file_picker.h"
#include "platform/url_launcher.h"
#include "screens/info_reception/reception_style.h"
#include "screens/info_reception/refund_result_dialog.h"
#include "services/file_upload_api.h"
#include "services/refund_api.h"
#include "utils/app_config.h"
#include "utils/colors.h"
#include "utils/logger.h"
#include "utils/user_manager.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icon_label.h"
#include "widgets/common/icons.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

const char *const kFullText = "fullText"; // the whole text of a label shown elided

const QString kFileSelectTag = QStringLiteral("FileSelect");

// The panel always gets a QVBoxLayout, which callers reach through layout(); the constructor's
// cast for _imageList depends on that type.
SurfacePanel *box(const PanelStyle &style, QWidget *parent)
{
    auto *panel = new SurfacePanel(style, parent);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(style.margins());
    column->setSpacing(Theme::refundDialog.lineSpacing);
    return panel;
}

// Megabytes with two decimals, as the platform shows file sizes: "1.50MB".
QString megabytes(std::int64_t bytes)
{
    // Dividing as doubles keeps the fraction: 5242880 bytes, the largest image accepted, gives
    // "5.00MB", and 1 byte gives "0.00MB".
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral("MB");
}

} // namespace

RefundApplicationDialog::RefundApplicationDialog(QWidget *host, std::shared_ptr<PhoneSession> session)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
    , _session(std::move(session))
{
    Q_ASSERT(_session);
    setObjectName(QStringLiteral("refundApplicationDialog"));
    const QString title = tr("退款申请 - ") + _session->phoneInfo.number;
    setAccessibleName(title);

    const DialogStyle &style = Theme::refundDialog;
    QVBoxLayout *column = setUpPanel(style);

    // Title
    _titleRow = new QWidget(panel());
    auto *titleLayout = new QHBoxLayout(_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(style.titleIconSpacing);
    titleLayout->addWidget(IconLabel::create(Icons::Kind::Receipt, Theme::refundTitleIcon, style.titleIconPx, _titleRow));
    titleLayout->addWidget(TextLabel::wrapped(title, style.title, _titleRow), 1);
    column->addWidget(_titleRow);

    // The body scrolls when the window is too low for it; title and buttons stay in place.
    ScrollAreaAccessible::install();
    _scroll = new QScrollArea(panel());
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBar::apply(_scroll, Theme::lightScrollBar);
    _body = new QWidget(_scroll);
    auto *body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(style.spacing);

    // The code's details.
    SurfacePanel *details = box(Theme::refundBox, _body);
    const auto addDetail = [details, &style](const QString &text) {
        QLabel *label = TextLabel::wrapped(text, style.text, details);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->layout()->addWidget(label);
    };
    const QString none = tr("无");
    addDetail(tr("验证码：") + _session->code.value_or(none));
    addDetail(tr("短信内容：") + _session->content.value_or(none));
    if (_session->id)
        addDetail(tr("验证码ID：") + QString::number(*_session->id));
    body->addWidget(details);

    // Images
    auto *images = new QVBoxLayout;
    images->setSpacing(style.lineSpacing * 2);
    images->addWidget(TextLabel::wrapped(tr("上传图片凭证（最多3张，每张不超过5MB）："), style.text, _body));
    _imageBox = box(Theme::refundBox, _body);
    _imageBox->setAccessibleName(tr("已选择的图片"));
    _imageList = static_cast<QVBoxLayout *>(_imageBox->layout());
    _imageList->setSpacing(Theme::refundImageRowSpacing);
    _imageBox->hide();
    images->addWidget(_imageBox);
    _selectButton = new CustomButton(tr("选择图片"), ButtonType::outline, _body);
    _selectButton->setButtonSize(ButtonSize::medium);
    _selectButton->setIconKind(Icons::Kind::Upload);
    images->addWidget(_selectButton, 0, Qt::AlignLeft);
    _progress = new QProgressBar(_body);
    _progress->setRange(0, 0); // busy: no known end
    _progress->setTextVisible(false);
    _progress->setFixedHeight(Theme::refundProgressHeight);
    _progress->setAccessibleName(tr("正在上传图片"));
    _progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: %1px; background: %2; }"
                                            "QProgressBar::chunk { border-radius: %1px; background: %3; }")
                                 .arg(QString::number(Theme::refundProgressHeight / 2),
                                      Colors::css(Theme::refundProgressTrack), Colors::css(Theme::refundProgress)));
    _progress->hide();
    images->addWidget(_progress);
    _progressText = TextLabel::wrapped(tr("正在上传图片..."), Theme::refundSmall, _body);
    _progressText->hide();
    images->addWidget(_progressText);
    body->addLayout(images);

    // Notes
    SurfacePanel *notes = box(Theme::refundNotesBox, _body);
    notes->layout()->addWidget(TextLabel::wrapped(tr("申请说明："), Theme::refundNotesHeading, notes));
    const QStringList noteLines{tr("• 请上传相关截图作为退款凭证"), tr("• 支持JPG、PNG格式，每张不超过5MB"),
                                tr("• 最多可上传3张图片"), tr("• 申请成功后请保存退款凭证号")};
    for (const QString &line : noteLines)
        notes->layout()->addWidget(TextLabel::wrapped(line, Theme::refundNotesLine, notes));
    body->addWidget(notes);
    body->addStretch(1);

    _scroll->setWidget(_body);
    _body->setAutoFillBackground(false); // the panel's white shows through (setWidget turned it on)
    column->addWidget(_scroll, 1);

    // Buttons
    _buttonRow = new QWidget(panel());
    auto *buttons = new QHBoxLayout(_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(style.buttonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, _buttonRow);
    _cancelButton->setButtonSize(ButtonSize::medium);
    _submitButton = new CustomButton(tr("提交申请"), ButtonType::primary, _buttonRow);
    _submitButton->setButtonSize(ButtonSize::medium);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_submitButton);
    column->addWidget(_buttonRow);

    connect(_selectButton, &QAbstractButton::clicked, this, [this] { _selectImages(); });
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { done(Cancelled); });
    connect(_submitButton, &QAbstractButton::clicked, this, [this] { _submitRefund(); });

    updateControls();
}

// These are the local paths, built afresh on each call, not the stored paths that the uploads
// return.
QStringList RefundApplicationDialog::selectedImages() const
{
    QStringList paths;
    for (const ChosenImage &image : _images)
        paths << image.path;
    return paths;
}

// Settles the width first, since the wrapped texts' height depends on it, then adds up the three
// blocks and caps the sum at the window. With a window 600 high and a margin of 20, content of 700
// gives a panel of 560. The body is measured itself, not through its scroll area, so the panel
// grows with the content until the cap; past that the body scrolls. The qMax calls keep a tiny
// window from giving negative sizes.
QSize RefundApplicationDialog::panelSizeFor(const QSize &windowSize) const
{
    const int margin = Theme::overlayWindowMargin;
    const DialogStyle &style = Theme::refundDialog;
    const int width = qMin(style.width, qMax(0, windowSize.width() - 2 * margin));
    const int inner = qMax(0, width - 2 * style.padding);
    const auto heightOf = [inner](const QWidget *widget) {
        // A layout with wrapped labels gets taller as it gets narrower, so its plain size hint
        // would be wrong at this width; the hint serves only layouts whose height does not depend
        // on width.
        const QLayout *layout = widget->layout();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner) : layout->totalSizeHint().height();
    };
    const int height =
        2 * style.padding + 2 * style.spacing + heightOf(_titleRow) + heightOf(_body) + heightOf(_buttonRow);
    return QSize(width, qMin(height, qMax(0, windowSize.height() - 2 * margin)));
}

// Watches the name labels that makeImageRow() registers. The elided text is worked out from the
// stored full name at each resize, so a label that grows again gets its characters back. The event
// is passed on in every case.
bool RefundApplicationDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Image names longer than their row are cut in the middle; the row keeps the whole name for
    // assistive technology and the tooltip.
    if (event->type() == QEvent::Resize) {
        auto *label = qobject_cast<QLabel *>(watched);
        if (label && _imageBox && _imageBox->isAncestorOf(label)) {
            const QString full = label->property(kFullText).toString();
            if (!full.isEmpty())
                label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, label->width()));
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

// Builds the row for the image at this index. The delete button keeps the index by value, so a row
// is valid only as long as no image before it goes; rebuildImageList() meets this by replacing all
// rows after a change.
QWidget *RefundApplicationDialog::makeImageRow(const ChosenImage &image, int index)
{
    auto *row = new QWidget(_imageBox);
    row->setAccessibleName(image.name);
    row->setAccessibleDescription(megabytes(image.bytes));
    TextLabel::setToolTip(row, image.name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Theme::refundImageSpacing);
    line->addWidget(IconLabel::create(Icons::Kind::Image, Theme::refundImageIcon, Theme::refundImageIconPx, row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *name = TextLabel::wrapped(image.name, Theme::refundName, row);
    name->setWordWrap(false);
    // With the text's width ignored, a long name cannot widen the row. It also means that the
    // elided text set in eventFilter() does not ask for a new width and start another resize.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Set explicitly because the label's text may be replaced by its elided form.
    name->setAccessibleName(image.name);
    name->setProperty(kFullText, image.name);
    name->installEventFilter(this);
    texts->addWidget(name);
    texts->addWidget(TextLabel::wrapped(megabytes(image.bytes), Theme::refundSmall, row));
    line->addLayout(texts, 1);

    auto *remove = new QToolButton(row);
    const QString removeName = tr("删除 ") + image.name;
    remove->setAccessibleName(removeName);
    TextLabel::setToolTip(remove, removeName);
    remove->setIcon(Icons::icon(Icons::Kind::Delete, Theme::refundDeleteIcon));
    remove->setIconSize(QSize(Theme::refundToolIconPx, Theme::refundToolIconPx));
    remove->setFixedSize(Theme::refundToolButtonSize, Theme::refundToolButtonSize);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFocusPolicy(Qt::StrongFocus);
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                                         "QToolButton:hover, QToolButton:focus { background: %2; }")
                              .arg(QString::number(Theme::refundToolRadius),
                                   Colors::css(Colors::withAlpha(Theme::refundDeleteIcon, Theme::refundToolHover))));
    connect(remove, &QToolButton::clicked, this, [this, index] { removeImage(index); });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

// Replaces all rows from _images, which gives each delete button its current index. Call it after
// any change to _images; it also refreshes the controls and the panel size.
void RefundApplicationDialog::rebuildImageList()
{
    // Rows go later: a delete button may be the sender of the change.
    for (QWidget *row : std::as_const(_imageRows)) {
        // Taken out of the layout and hidden at once, since deleteLater() leaves the old row alive
        // until the event loop runs and it would otherwise count in the measured height.
        _imageList->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    _imageRows.clear();
    for (int i = 0; i < _images.size(); ++i) {
        QWidget *row = makeImageRow(_images.at(i), i);
        _imageList->addWidget(row);
        row->show(); // at once, not later from the event loop: the panel is measured below
        _imageRows << row;
    }
    _imageBox->setVisible(!_images.isEmpty());
    // Comes last: new delete buttons need their enabled state, and the panel is measured with the
    // new rows in place.
    updateControls();
}

void RefundApplicationDialog::removeImage(int index)
{
    // While uploads run the list stays as it is. A stale index, outside the current list, is
    // ignored as well.
    if (index < 0 || index >= _images.size() || _uploading)
        return;
    // Read before the rebuild, which hides the old rows and so takes the focus away from the
    // button just pressed.
    QWidget *focus = QApplication::focusWidget();
    const bool focusInRow = focus && _imageRows.value(index) && _imageRows.value(index)->isAncestorOf(focus);
    _images.removeAt(index);
    rebuildImageList();
    if (!focusInRow)
        return;
    // The focus goes on to the next image's delete button, else to "选择图片".
    if (!_imageRows.isEmpty()) {
        // The row that moved up now has the removed index; after the last one it is the new last
        // row. Removing index 2 of three gives qMin(2, 1) = 1, removing index 0 gives the former
        // second row.
        QWidget *row = _imageRows.value(qMin(index, int(_imageRows.size()) - 1));
        if (auto *button = row->findChild<QToolButton *>())
            button->setFocus(Qt::TabFocusReason);
    } else if (_selectButton->isVisible() && _selectButton->isEnabled()) {
        _selectButton->setFocus(Qt::TabFocusReason);
    }
}

// The one place that turns _images, _uploading and _submitting into widget state. Call it after
// changing any of them. The geometry is updated last because showing or hiding widgets alters the
// height to be measured.
void RefundApplicationDialog::updateControls()
{
    // The button goes away at three images and comes back when one is removed.
    _selectButton->setVisible(_images.size() < maxImages);
    _selectButton->setEnabled(!_uploading);
    for (QWidget *row : std::as_const(_imageRows))
        if (auto *button = row->findChild<QToolButton *>())
            button->setEnabled(!_uploading);
    _progress->setVisible(_uploading);
    _progressText->setVisible(_uploading);
    // Disabled for the whole submission, uploads included, so the user cannot cancel an
    // application that may already be on its way.
    _cancelButton->setEnabled(!_submitting);
    _submitButton->setLoading(_submitting);
    // At least one image is required, so removing the last one disables the button again.
    _submitButton->setEnabled(!_submitting && !_images.isEmpty());
    updatePanelGeometry();
}

// Lets the user pick files, checks each and adds the usable ones to _images. The dialog's state
// changes only after the checks, so a cancelled, failed or wholly rejected choice leaves the
// earlier images as they were.
QCoro::Task<> RefundApplicationDialog::_selectImages()
{
    QPointer<RefundApplicationDialog> self(this);
    // Built before the co_await (GCC 12 miscompiles braced initialisers inside it).
    FilePicker::TypeGroup types{tr("图片文件"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}};
    const FilePicker::Result picked = co_await FilePicker::pickFiles(this, std::move(types), true);
    // The order matters: self is null once the dialog is destroyed, and only then is isFinished()
    // unreachable; otherwise it catches a dialog that has closed but still exists.
    if (!self || isFinished())
        co_return;
    if (picked.error) {
        AppLogger::error(QStringLiteral("文件选择失败"), *picked.error, kFileSelectTag);
        MessageStrip::showMessage(this, tr("选择文件失败: ") + *picked.error, MessageStrip::Kind::Error,
                                  Theme::refundStripDuration);
        co_return;
    }
    // No error and no files means nothing was chosen, which needs no message.
    if (picked.files.isEmpty())
        co_return;

    // Files beyond the room left are dropped. One strip tells what became of the choice: a line for
    // each file too large, then the result, so that no notice hides another.
    const qsizetype room = qMax<qsizetype>(0, maxImages - _images.size());
    QList<ChosenImage> accepted;
    QStringList notices;
    // The list is cut before the checks, so a rejected file still uses up its place. With two
    // images chosen and three picked, room is 1: only the first new file is looked at, and if it
    // is too large none is added.
    for (const QString &path : picked.files.mid(0, room)) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (!info.isFile() || !info.isReadable()) {
            AppLogger::error(QStringLiteral("处理文件失败"), path + QStringLiteral(": 不是可读取的文件"),
                             kFileSelectTag);
            continue;
        }
        // Exactly 5242880 bytes still passes; one byte more is dropped with a notice.
        if (info.size() > maxImageBytes) {
            notices << info.fileName() + tr(" 超过5MB，已忽略");
            continue;
        }
        accepted << ChosenImage{path, info.fileName(), info.size()};
    }

    if (accepted.isEmpty()) {
        notices << tr("请选择有效的图片文件（JPG/PNG，每张不超过5MB）");
        MessageStrip::showMessage(this, notices.join(QLatin1Char('\n')), MessageStrip::Kind::Notice,
                                  Theme::refundStripDuration);
        co_return;
    }
    // New images go after the earlier ones, which fixes the order of upload. Paths are not
    // compared, so a file chosen twice gets two rows.
    _images << accepted;
    rebuildImageList();
    // A dropped file makes the whole strip a notice.
    const MessageStrip::Kind kind = notices.isEmpty() ? MessageStrip::Kind::Success : MessageStrip::Kind::Notice;
    // Added only after kind is chosen: with this line already in the list, notices would never be
    // empty and the strip never a success.
    notices << tr("已选择 %1 张图片").arg(accepted.size());
    MessageStrip::showMessage(this, notices.join(QLatin1Char('\n')), kind, Theme::refundStripDuration);
}

// Runs in two stages: the uploads, with both flags set, then the application itself, with only
// _submitting left. Every failure after the flags are set goes through failSubmission(), which
// clears them; success and a repeated application close the dialog instead.
QCoro::Task<> RefundApplicationDialog::_submitRefund()
{
    // Keeps a second call from starting another submission while one is waiting for the network.
    if (_submitting)
        co_return;
    // Checked before any flag is set, so there is nothing to undo and the strip is shown directly.
    if (!_session->id) {
        MessageStrip::showMessage(this, tr("验证码ID不存在，无法申请退款"), MessageStrip::Kind::Error,
                                  Theme::refundStripDuration);
        co_return;
    }
    QPointer<RefundApplicationDialog> self(this);
    const std::int64_t sessionId = *_session->id;
    _submitting = true;
    updateControls();

    // Copied once, so all uploads and the application use the same token even if the current one
    // changes in the meantime.
    const std::optional<QString> token = UserManager::currentToken;
    if (!token) {
        failSubmission(tr("用户未登录"));
        co_return;
    }

    // The images go up one after another, in the order chosen.
    _uploading = true;
    updateControls();
    QStringList paths;
    // Events are handled while an upload is awaited. Looping over a copy keeps the iteration valid
    // should _images change during that time.
    const QList<ChosenImage> images = _images;
    for (const ChosenImage &image : images) {
        const ApiResult<UploadedFileData> upload = co_await FileUploadApi::uploadFile(image.path, *token);
        if (!self || isFinished())
            co_return;
        // Success without a record counts as a failure too. The first failure ends the submission;
        // the paths gathered so far are local to this call, so another try uploads every image
        // again.
        if (!upload.success || !upload.record) {
            failSubmission(tr("图片上传失败: ") + upload.message);
            co_return;
        }
        if (upload.record->path)
            paths << *upload.record->path;
    }
    _uploading = false;
    // Hides the progress bar, while the submit button stays in its loading state for the request
    // that follows.
    updateControls();

    const ApiResult<RefundData> refund = co_await RefundApi::applyRefund(paths, sessionId, *token);
    if (!self || isFinished())
        co_return;
    // The voucher is stored before done(), because run() reads it once the dialog's result
    // arrives. A dash stands in when the reply carries none.
    if (refund.success) {
        *_voucher = refund.record && refund.record->voucher ? *refund.record->voucher : QStringLiteral("—");
        done(Applied);
        co_return;
    }
    // A repeated application is recognised by this phrase in the message alone. It closes the
    // dialog with its own outcome, as trying again would not help; any other message leaves the
    // dialog open.
    if (refund.message.contains(QStringLiteral("不可重复申请"))) {
        done(AlreadyApplied);
        co_return;
    }
    failSubmission(refund.message);
}

// Returns the dialog to its editable state from either stage, so both flags are cleared. _images
// is left alone, and the user can submit again without choosing anew.
void RefundApplicationDialog::failSubmission(const QString &reason)
{
    _submitting = false;
    _uploading = false;
    updateControls();
    MessageStrip::showMessage(this, tr("申请失败: Exception: ") + reason, MessageStrip::Kind::Error,
                              Theme::refundStripDuration);
}

// Not a coroutine itself: it hands on the task of openCustomerService(), with this turned into a
// QPointer.
QCoro::Task<> RefundApplicationDialog::_contactCustomerService()
{
    return openCustomerService(this);
}

// Static, with the dialog passed as a QPointer, so that it touches no member after the wait and
// works with no dialog at all.
QCoro::Task<> RefundApplicationDialog::openCustomerService(QPointer<RefundApplicationDialog> dialog)
{
    const QString link = AppConfig::customerServiceUrl();
    const QUrl url(link);
    // Asked for the platform's sake only: opening is tried whatever the answer.
    [[maybe_unused]] const bool launchable = UrlLauncher::canLaunch(url);
    const std::optional<QString> error = co_await UrlLauncher::launch(url);
    // An error is shown only on a dialog that still exists, is visible and has not finished; the
    // pointer is tested before it is used.
    if (error && dialog && dialog->isVisible() && !dialog->isFinished())
        MessageStrip::showMessage(dialog, tr("无法打开客服链接，请手动访问：") + link, MessageStrip::Kind::Error,
                                  Theme::refundLinkStripDuration);
}

// Being static, it can go on after the dialog has gone; the host is the only widget it needs then,
// and it is checked after each dialog that is awaited.
QCoro::Task<> RefundApplicationDialog::run(QWidget *host, std::shared_ptr<PhoneSession> session)
{
    QPointer<QWidget> owner(host);
    auto *dialog = new RefundApplicationDialog(host, std::move(session));
    // Taken before the wait, while the dialog surely exists; the shared pointer then keeps the
    // string alive without it.
    const std::shared_ptr<QString> voucher = dialog->_voucher;
    dialog->open();
    const int outcome = co_await dialog->result();
    if (!owner)
        co_return;
    if (outcome == AlreadyApplied) {
        MessageStrip::showMessage(host, tr("该验证码已申请过退款，不可重复申请"), MessageStrip::Kind::Notice,
                                  Theme::refundStripDuration);
        co_return;
    }
    // Cancelled ends here without a message.
    if (outcome != Applied)
        co_return;
    const bool contact = co_await RefundResultDialog::present(host, *voucher);
    // The host may have gone while the result was on screen, so it is tested again before the link
    // is opened.
    if (!owner || !contact)
        co_return;
    // The application has closed by now: a link that cannot be opened shows nothing here.
    co_await openCustomerService(nullptr);
}
