/*
 * Shows a captcha picture as a button that fetches a new one when clicked. The first showEvent()
 * schedules the first load and clicks start later ones; both end in _loadCaptcha(), which awaits
 * the server, passes the picture to setImage() and the id to the owner's callback. _isLoading and
 * _imageData together decide what paintEvent() draws and whether the button is enabled, so changes
 * to them are followed by updateAccessibility() through setLoading(). The widget may be destroyed
 * while a fetch is pending, which is why the coroutines hold a QPointer to it.
 */
#include "screens/auth/captcha_widget.h"

#include "screens/auth/auth_style.h"
#include "services/user_api.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/common_style.h"
#include "widgets/common/icons.h"
#include "widgets/common/lazy_loader.h"
#include "widgets/common/message_strip.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantAnimation>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

const QString kTag = QStringLiteral("CAPTCHA");

QString orNull(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}

} // namespace

CaptchaWidget::CaptchaWidget(std::function<void(QString)> onCaptchaIdChanged, QWidget *parent)
    : QAbstractButton(parent)
    , _onCaptchaIdChanged(std::move(onCaptchaIdChanged))
{
    setObjectName(QStringLiteral("captchaWidget"));
    setFixedSize(Theme::captchaSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _spinner = new QVariantAnimation(this);
    _spinner->setStartValue(0.0);
    _spinner->setEndValue(1.0);
    _spinner->setDuration(int(Theme::captchaSpinnerTurn.count()));
    // Loops until stop() is called; each new value repaints the box, which reads the current value
    // as the spinner's turn.
    _spinner->setLoopCount(-1);
    connect(_spinner, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] { _loadCaptcha(); });
    updateAccessibility();
}

QSize CaptchaWidget::sizeHint() const
{
    return Theme::captchaSize;
}

void CaptchaWidget::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // A widget gets a show event each time it reappears; the flag keeps that from fetching a new
    // captcha.
    if (!_loadedOnce) {
        _loadedOnce = true;
        // The first image is asked for once the window has painted its first frame, so that
        // starting the network does not hold up the first sight of the form; the box shows its
        // spinner meanwhile.
        setLoading(true);
        LazyLoader::delayedLoad([self = QPointer<CaptchaWidget>(this)] { return loadIfOpen(self); });
    }
}

// Takes the pointer by value so that it lives in the coroutine's own frame and turns null if the
// widget goes before the delayed load begins.
QCoro::Task<> CaptchaWidget::loadIfOpen(QPointer<CaptchaWidget> self)
{
    if (!self)
        co_return;
    // _loadCaptcha() returns at once while this flag is set, so without the reset the first image
    // would never be fetched.
    self->_isLoading = false; // the spinner shown since the first frame belongs to this load
    co_await self->_loadCaptcha();
}

// Accepts bare Base64 or a data URI: "data:image/png;base64,iVBO Rw0K" is cut at the comma to
// "iVBO Rw0K" and then loses its blank, giving "iVBORw0K". Returns empty bytes when decoding
// fails, which setImage() then meets as an unreadable picture.
QByteArray CaptchaWidget::_getImageBytes(const QString &imageData)
{
    QString text = imageData;
    if (text.contains(QLatin1Char(','))) {
        const QStringList pieces = text.split(QLatin1Char(','));
        if (pieces.size() >= 2)
            text = pieces.at(1);
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // Must come before decoding, because AbortOnBase64DecodingErrors rejects line breaks and
    // blanks as errors.
    text.remove(whiteSpace);
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding |
                                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (!text.isEmpty() && decoded.decoded.isEmpty())) {
        AppLogger::error(QStringLiteral("Base64解码失败"), QStringLiteral("无效的Base64文本"), kTag);
        return {};
    }
    return decoded.decoded;
}

void CaptchaWidget::setImage(const QString &imageData)
{
    _imageData = imageData;
    // The old picture goes first, so a failed decode shows the error icon instead of a stale
    // captcha. _imageData stays set even then, which keeps the box clickable for another try.
    _image = QPixmap();
    QByteArray bytes = _getImageBytes(imageData);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        AppLogger::error(QStringLiteral("验证码图片解码失败"), reader.errorString(), kTag);
    else
        _image = QPixmap::fromImage(image);
}

void CaptchaWidget::setLoading(bool loading)
{
    _isLoading = loading;
    if (loading)
        _spinner->start();
    else
        _spinner->stop();
    updateAccessibility();
    update();
}

void CaptchaWidget::updateAccessibility()
{
    // Clickable only while an image (or its error icon) is shown; never while a fetch runs.
    setEnabled(!_isLoading && _imageData.has_value());
    if (_isLoading) {
        setAccessibleName(tr("验证码加载中"));
        setToolTip(QString());
    } else if (!_imageData) {
        setAccessibleName(tr("加载失败"));
        setToolTip(QString());
    } else {
        setAccessibleName(tr("刷新验证码"));
        setAccessibleDescription(showsDecodeError() ? tr("验证码图片无法显示") : tr("验证码图片"));
        setToolTip(tr("刷新验证码"));
    }
}

void CaptchaWidget::showError(const QString &text)
{
    // A hidden box raises no strip; the callers have already logged the error.
    if (isVisible())
        MessageStrip::showMessage(this, text, MessageStrip::Kind::Error, Theme::stripDefaultDuration);
}

QCoro::Task<> CaptchaWidget::_loadCaptcha()
{
    if (_isLoading)
        co_return;
    QPointer<CaptchaWidget> self(this);
    AppLogger::info(QStringLiteral("开始加载验证码"), kTag);
    // Set before the first suspension, so a second call during the fetch stops at the check above.
    setLoading(true);

    const ApiResult<CaptchaData> response = co_await UserApi::getCaptcha();
    if (!self)
        co_return;

    // A failed fetch leaves _imageData and _captchaId as they were, so a captcha loaded earlier is
    // shown again once loading ends.
    if (!response.answered()) {
        AppLogger::error(QStringLiteral("获取验证码失败"), response.message, kTag);
        showError(QStringLiteral("获取验证码失败: ") + response.message);
    } else {
        AppLogger::debug(QStringLiteral("验证码响应数据结构: ") + response.logText, kTag);
        if (!response.record) {
            // Relies on readError being set whenever an answered response has no record.
            AppLogger::error(QStringLiteral("解析验证码数据失败"), *response.readError, kTag);
            showError(QStringLiteral("解析验证码数据失败: ") + *response.readError);
        } else if (!response.record->imageData || !response.record->captchaId) {
            const CaptchaData &captcha = *response.record;
            AppLogger::error(QStringLiteral("验证码数据格式错误"),
                             QStringLiteral("imageData: ") + orNull(captcha.imageData) +
                                 QStringLiteral(", captchaId: ") + orNull(captcha.captchaId),
                             kTag);
            showError(QStringLiteral("验证码数据格式错误"));
        } else {
            const QString id = *response.record->captchaId;
            AppLogger::success(QStringLiteral("验证码加载成功, ID: ") + id, kTag);
            setImage(*response.record->imageData);
            _captchaId = id;
            if (_onCaptchaIdChanged)
                _onCaptchaIdChanged(id);
            // The callback is the owner's code and may have destroyed this widget; setLoading()
            // below would then touch freed memory.
            if (!self)
                co_return;
            AppLogger::debug(QStringLiteral("验证码ID已传递给父组件: ") + id, kTag);
        }
    }
    // Reached after success and after each kind of error, so the spinner stops in every case where
    // the widget still exists.
    setLoading(false);
    AppLogger::info(QStringLiteral("验证码加载完成"), kTag);
}

void CaptchaWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on whole pixels: in a box of 110 x 50 the
    // outline runs from 0.5 to 109.5 and the pen covers columns 0 to 109.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, Theme::captchaRadius, Theme::captchaRadius);
    painter.fillPath(outline, Theme::surface);

    if (_isLoading) {
        const QRectF spin(box.center().x() - Theme::captchaSpinner / 2.0,
                          box.center().y() - Theme::captchaSpinner / 2.0, Theme::captchaSpinner, Theme::captchaSpinner);
        BusySpinner::paintSpinner(painter, spin, _spinner->currentValue().toReal(), Theme::brand);
    } else if (!_imageData) {
        Icons::paint(&painter, Icons::Kind::BrokenImage, QRectF(box.center().x() - 9, box.top() + 6, 18, 18),
                     Theme::captchaPlaceholderGrey);
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Theme::captchaPlaceholderGrey);
        painter.drawText(QRectF(box.left(), box.top() + 26, box.width(), 18), Qt::AlignCenter, tr("加载失败"));
    } else {
        painter.save();
        // Cuts the picture to the rounded corners; the restore() below lifts the clip again before
        // the hint is drawn.
        painter.setClipPath(outline);
        if (!_image.isNull())
            painter.drawPixmap(box.toRect(), _image);
        else
            Icons::paint(&painter, Icons::Kind::Error, QRectF(box.center().x() - 11, box.center().y() - 11, 22, 22),
                         Theme::error);
        painter.restore();
        // The refresh hint in the corner, white on a faint dark disc so it reads on any picture.
        const QRectF hint(box.right() - 18, box.top() + 3, 15, 15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::captchaHintDisc);
        painter.drawEllipse(hint);
        Icons::paint(&painter, Icons::Kind::Refresh, hint.adjusted(2, 2, -2, -2), Theme::onBrand);
    }
    // Drawn last so that the border lies over the edges of the picture; its colour also shows the
    // keyboard focus.
    painter.setPen(QPen(hasFocus() ? Theme::brand : Theme::border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}
