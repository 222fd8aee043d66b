#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class CaptchaWidget;
class CustomButton;
class CustomTextField;
class DeveloperButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class SuccessAnimationWidget;

// The first screen of every run: the product panel, the sign-in form with the image captcha, the
// role check and the stored login. It ends by handing over to the home screen.
class LoginScreen : public QWidget
{
    Q_OBJECT

public:
    // What the screen starts over itself each time it opens, once its first frame is out: the
    // update check (UpdateFlow::checkUpdateOnStartup). stillOpen tells whether the screen is still
    // there for it: false once it has closed or is signing in.
    using UpdateCheck = std::function<QCoro::Task<>(QWidget *screen, std::function<bool()> stillOpen)>;

    // Without updateCheck the screen checks for no update.
    explicit LoginScreen(UpdateCheck updateCheck = {}, QWidget *parent = nullptr);

    bool isLoading() const { return _isLoading; }
    bool showSuccess() const { return _showSuccess; }
    QString captchaId() const { return _captchaId; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _handleLogin();
    void _onCaptchaIdChanged(QString id);
    void _animateWindowResizeAndNavigate();

    QWidget *buildForm();
    static QCoro::Task<> checkForUpdateIfOpen(QPointer<LoginScreen> self);
    QCoro::Task<> loadSavedLoginInfo();
    // The login request and its token, then the role check and storing the login.
    QCoro::Task<> signIn(QString account, QString password, QString captcha, QString captchaId, bool rememberMe);
    QCoro::Task<> verifyRoleAndStore(QString token, QString account, QString password, bool rememberMe);
    void applyLayout();
    void layoutForm();
    void setLoading(bool loading);
    void setShowSuccess();
    void showMessage(const QString &text);
    void startEntranceAnimation();

    bool _isLoading = false;
    bool _showSuccess = false;
    bool _wide = true;
    bool _entranceStarted = false;
    QString _captchaId;

    QWidget *_panels = nullptr;
    QHBoxLayout *_panelsLayout = nullptr;
    QWidget *_formPanel = nullptr;
    QWidget *_formSlide = nullptr;
    QWidget *_form = nullptr;
    int _entranceOffset = 0;
    QLabel *_narrowIcon = nullptr;
    CustomTextField *_accountField = nullptr;
    CustomTextField *_passwordField = nullptr;
    CustomTextField *_captchaField = nullptr;
    CaptchaWidget *_captchaWidget = nullptr;
    QCheckBox *_rememberMe = nullptr;
    CustomButton *_loginButton = nullptr;
    QToolButton *_closeButton = nullptr;
    DeveloperButton *_developerButton = nullptr;
    QPointer<SuccessAnimationWidget> _successWidget;
    QVariantAnimation *_entrance = nullptr;
    UpdateCheck _updateCheck;
};
