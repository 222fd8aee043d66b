#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVariantAnimation;

// The image captcha beside the captcha input: fetches an image and its id, shows it, fetches a new
// one on a click, and hands every new id to its owner. A button for assistive technology; it can
// only be pressed while an image (or the error icon of an undecodable one) is shown.
class CaptchaWidget : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CaptchaWidget(std::function<void(QString)> onCaptchaIdChanged, QWidget *parent = nullptr);

    bool isLoading() const { return _isLoading; }
    std::optional<QString> captchaId() const { return _captchaId; }
    // True when an image text is held but it does not decode to a picture.
    bool showsDecodeError() const { return _imageData && _image.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The tests decode image texts directly.
    friend class TestCaptchaWidget;

    QCoro::Task<> _loadCaptcha();
    // The bytes of an image text: the part after a data-URI prefix, without white space, Base64-decoded.
    static QByteArray _getImageBytes(const QString &imageData);

    static QCoro::Task<> loadIfOpen(QPointer<CaptchaWidget> self);
    void setLoading(bool loading);
    void setImage(const QString &imageData);
    void updateAccessibility();
    void showError(const QString &text);

    std::function<void(QString)> _onCaptchaIdChanged;
    bool _isLoading = false;
    bool _loadedOnce = false;
    std::optional<QString> _imageData;
    std::optional<QString> _captchaId;
    QPixmap _image;
    QVariantAnimation *_spinner = nullptr;
};
