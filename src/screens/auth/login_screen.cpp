#include "screens/auth/login_screen.h"

#include "platform/window_manager.h"
#include "screens/auth/auth_style.h"
#include "screens/auth/captcha_widget.h"
#include "screens/auth/developer_button.h"
#include "screens/auth/developer_dialog.h"
#include "screens/auth/login_brand_panel.h"
#include "screens/auth/login_transition.h"
#include "screens/auth/success_animation_widget.h"
#include "services/user_api.h"
#include "utils/colors.h"
#include "utils/logger.h"
#include "utils/storage_helper.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/icons.h"
#include "widgets/common/lazy_loader.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"
#include "widgets/common/text_label.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QString kTag = QStringLiteral("LOGIN");

} // namespace

LoginScreen::LoginScreen(UpdateCheck updateCheck, QWidget *parent)
    : QWidget(parent)
    , _updateCheck(std::move(updateCheck))
{
    setObjectName(QStringLiteral("LoginScreen"));
    setAccessibleName(tr("登录"));

    _panels = new QWidget(this);
    _panelsLayout = new QHBoxLayout(_panels);
    _panelsLayout->setContentsMargins(0, 0, 0, 0);
    _panelsLayout->setSpacing(0);
    auto *brandPanel = new LoginBrandPanel(_panels);
    _formPanel = new QWidget(_panels);
    _formPanel->setObjectName(QStringLiteral("loginFormPanel"));
    _formPanel->setAutoFillBackground(true);
    QPalette white = _formPanel->palette();
    white.setColor(QPalette::Window, Theme::surface);
    _formPanel->setPalette(white);
    _formPanel->installEventFilter(this);
    _panelsLayout->addWidget(brandPanel, 3);
    _panelsLayout->addWidget(_formPanel, 2);

    auto *formPanelLayout = new QVBoxLayout(_formPanel);
    formPanelLayout->setContentsMargins(0, 0, 0, 0);
    ScrollAreaAccessible::install();
    auto *scroll = new QScrollArea(_formPanel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panel scrolls only when the window is too low for the form; Tab never stops on it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The panel's white shows through; the slim scroll bar's style sheet stays on the bar, so that
    // the form's controls are not restyled through it (which would also slow down the first frame).
    scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBar::apply(scroll, Theme::lightScrollBar);
    _formSlide = new QWidget(scroll);
    _formSlide->installEventFilter(this);
    _form = buildForm();
    scroll->setWidget(_formSlide);
    formPanelLayout->addWidget(scroll);

    _closeButton = new QToolButton(_formPanel);
    _closeButton->setAccessibleName(tr("关闭"));
    _closeButton->setToolTip(tr("关闭"));
    _closeButton->setFixedSize(Theme::loginCloseSize, Theme::loginCloseSize);
    _closeButton->setIcon(Icons::icon(Icons::Kind::Close, Theme::textGrey));
    _closeButton->setIconSize(QSize(18, 18));
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                       "QToolButton:hover, QToolButton:focus { background: %2; }")
            .arg(QString::number(Theme::radiusSmall), Colors::css(Theme::loginCloseHover)));
    connect(_closeButton, &QToolButton::clicked, this, [] { WindowManager::instance()->close(); });

    _developerButton = new DeveloperButton(this);

    _entrance = new QVariantAnimation(this);
    _entrance->setDuration(int(std::chrono::milliseconds(Theme::loginEntrance).count()));
    _entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _entranceOffset = value.toInt();
        layoutForm();
    });

    // Tab visits the inputs first, in the form's order, then the controls beside and after them.
    QList<QWidget *> order{_accountField->lineEdit(), _passwordField->lineEdit(), _captchaField->lineEdit()};
    if (_passwordField->visibilityToggle())
        order << _passwordField->visibilityToggle();
    order << _captchaWidget << _rememberMe << _loginButton << _closeButton << _developerButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    applyLayout();
    loadSavedLoginInfo();
    // Runs on its own; the form stays usable meanwhile. It starts once the window has painted
    // its first frame: the first request loads the network and TLS libraries, which would
    // otherwise hold up the first sight of the form.
    LazyLoader::delayedLoad([self = QPointer<LoginScreen>(this)] { return checkForUpdateIfOpen(self); });
}

// Static and given a QPointer by value, because the delayed call may come after the screen is
// gone. A coroutine keeps its parameters in its own frame, so self stays usable across the wait,
// whereas the captures of the calling lambda might not. With an empty _updateCheck it ends at
// once.
QCoro::Task<> LoginScreen::checkForUpdateIfOpen(QPointer<LoginScreen> self)
{
    if (!self || !self->_updateCheck)
        co_return;
    // A login screen that shows its success card is signing in: it is on its way out.
    std::function<bool()> stillOpen = [self] { return self && !self->showSuccess(); };
    // Named, not temporaries of the co_await: GCC 12 may destroy such temporaries twice.
    QCoro::Task<> check = self->_updateCheck(self.get(), std::move(stillOpen));
    co_await std::move(check);
}

// Creates the controls and stores them in the members that the tab order, layoutForm and
// _handleLogin rely on. The inner layout arranges the controls, but the form itself sits in no
// layout: layoutForm gives it its geometry. A validator returns an error text, or nullopt when the
// input is acceptable.
QWidget *LoginScreen::buildForm()
{
    auto *form = new QWidget(_formSlide);
    // The filter watches for layout requests, which arrive when the form's content changes its
    // size needs. With no outer layout to react, layoutForm has to place the form again.
    form->installEventFilter(this);
    form->setObjectName(QStringLiteral("loginForm"));
    form->setMaximumWidth(Theme::loginFormColumn);
    // layoutForm reads this back as the lower limit of the form's width.
    form->setMinimumWidth(260);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _narrowIcon = new QLabel(form);
    _narrowIcon->setAccessibleName(tr("Velmora 标志"));
    _narrowIcon->setPixmap(Icons::icon(Icons::Kind::Message, Theme::brand)
                               .pixmap(QSize(Theme::loginNarrowIcon, Theme::loginNarrowIcon), devicePixelRatioF()));
    layout->addWidget(_narrowIcon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    layout->addWidget(TextLabel::create(tr("欢迎回来"), Theme::loginTitle, form));
    layout->addSpacing(8);
    layout->addWidget(TextLabel::wrapped(tr("登录您的账户开始使用短信服务"), Theme::loginSubtitle, form));
    layout->addSpacing(32);

    _accountField = new CustomTextField(tr("账户"), tr("请输入您的账户"),
                                        Icons::icon(Icons::Kind::Person, Theme::textGrey), false, form);
    _accountField->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return tr("请输入账户");
        return std::nullopt;
    });
    layout->addWidget(_accountField);
    layout->addSpacing(18);

    _passwordField = new CustomTextField(tr("密码"), tr("请输入您的密码"),
                                         Icons::icon(Icons::Kind::Lock, Theme::textGrey), true, form);
    _passwordField->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return tr("请输入密码");
        // Five characters are refused and six pass. The empty case is tested first because an
        // empty text is also shorter than 6 and would get this message instead of its own.
        if (text.size() < 6)
            return tr("密码至少6位字符");
        return std::nullopt;
    });
    layout->addWidget(_passwordField);
    layout->addSpacing(18);

    auto *captchaRow = new QHBoxLayout();
    captchaRow->setSpacing(12);
    _captchaField = new CustomTextField(tr("验证码"), tr("请输入验证码"),
                                        Icons::icon(Icons::Kind::Shield, Theme::textGrey), false, form);
    _captchaField->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return tr("请输入验证码");
        return std::nullopt;
    });
    // Each id reported here replaces the stored one, which _handleLogin later sends together with
    // the typed code.
    _captchaWidget = new CaptchaWidget([this](QString id) { _onCaptchaIdChanged(std::move(id)); }, form);
    captchaRow->addWidget(_captchaField, 1);
    captchaRow->addWidget(_captchaWidget, 0, Qt::AlignBottom);
    layout->addLayout(captchaRow);
    layout->addSpacing(16);

    _rememberMe = new QCheckBox(tr("记住我"), form);
    _rememberMe->setCursor(Qt::PointingHandCursor);
    _rememberMe->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; font-size: 14px; spacing: 8px; }"
                       "QCheckBox::indicator { width: 16px; height: 16px; border: 1.5px solid %2; border-radius: "
                       "4px; background: %3; }"
                       "QCheckBox::indicator:checked { background: %4; border-color: %4; }"
                       "QCheckBox:focus { color: %4; }")
            .arg(Colors::css(Theme::loginCheckText), Colors::css(Theme::loginCheckBorder), Colors::css(Theme::surface),
                 Colors::css(Theme::brand)));
    layout->addWidget(_rememberMe);
    layout->addSpacing(24);

    _loginButton = new CustomButton(tr("登录"), ButtonType::primary, form);
    _loginButton->setFullWidth(true);
    _loginButton->setFixedHeight(Theme::loginButtonHeight);
    connect(_loginButton, &QAbstractButton::clicked, this, [this] { _handleLogin(); });
    layout->addWidget(_loginButton);

    for (CustomTextField *field : {_accountField, _passwordField, _captchaField})
        connect(field, &CustomTextField::returnPressed, this, [this] {
            // Return in one of the three fields acts like the button. _handleLogin makes the same
            // check itself, so this one only avoids a needless call.
            if (!_isLoading)
                _handleLogin();
        });
    return form;
}

// Chooses between the wide and the narrow arrangement. A width of exactly loginNarrowMaxWidth
// still counts as narrow. Wide shares the space 3 to 2 between brand and form, narrow shares it
// equally and shows the small icon above the form. _wide must be set before layoutForm, which
// picks its side margin by it.
void LoginScreen::applyLayout()
{
    _wide = width() > Theme::loginNarrowMaxWidth;
    _panelsLayout->setStretch(0, _wide ? 3 : 1);
    _panelsLayout->setStretch(1, _wide ? 2 : 1);
    _narrowIcon->setVisible(!_wide);
    layoutForm();
}

void LoginScreen::layoutForm()
{
    // The form is centred in the scrollable panel, at most 400 wide, never squeezed below its
    // natural height (the panel scrolls instead); the entrance slide shifts it down. Above and
    // below it the margin gives way down to the narrow one before the panel has to scroll.
    const int margin = _wide ? Theme::loginWideMargin : Theme::loginNarrowMargin;
    const int verticalMargin = Theme::loginNarrowMargin;
    // The minimum wins over the margins. With a cap of 400, a minimum of 260 and a margin of 40, a
    // _formSlide width of 600 gives 400, while a width of 320 leaves 240 and is raised to 260.
    const int width =
        std::max(_form->minimumWidth(), std::min(Theme::loginFormColumn, _formSlide->width() - 2 * margin));
    // Wrapping labels need more height when they are narrower, so the width has to be settled
    // first.
    const int height =
        _form->layout()->hasHeightForWidth() ? _form->layout()->totalHeightForWidth(width) : _form->sizeHint().height();
    // This is what makes the panel scroll, as a resizable scroll area does not shrink its widget
    // below the minimum. It may also enlarge _formSlide at once and so enter layoutForm again
    // through the event filter; that settles because the second call sets the same minimum. The
    // height read for y below must come after it.
    _formSlide->setMinimumHeight(height + 2 * verticalMargin);
    // Half of the spare width, but at least the margin: 600 wide with a form of 400 gives 100. The
    // same limit for y keeps the form from starting above the panel when it is too tall.
    const int x = std::max(margin, (_formSlide->width() - width) / 2);
    const int y = std::max(verticalMargin, (_formSlide->height() - height) / 2);
    // The slide shifts only the position and is left out of the minimum height, so it does not
    // change the scroll range.
    _form->setGeometry(x, y + _entranceOffset, width, height);
}

// Starts the form below its place by a fraction of the panel's inner height and brings it back to
// 0. For example, an inner height of 600 and a fraction of 0.1 would start it 60 lower. The lower
// limit of 0 covers a panel shorter than its two margins.
void LoginScreen::startEntranceAnimation()
{
    const int inner =
        std::max(0, _formPanel->height() - 2 * (_wide ? Theme::loginWideMargin : Theme::loginNarrowMargin));
    _entrance->setStartValue(int(inner * Theme::loginEntranceOffset));
    _entrance->setEndValue(0);
    _entrance->start();
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when the window is restored or shown again; the flag keeps the slide
    // to the first one.
    if (!_entranceStarted) {
        _entranceStarted = true;
        startEntranceAnimation();
    }
}

// _panels, the success card and the developer button are in no layout, so they are sized and
// placed here. The card exists only after a successful login, hence the test. raise keeps the
// developer button above _panels, its sibling.
void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _panels->setGeometry(rect());
    if (_successWidget)
        _successWidget->setGeometry(rect());
    applyLayout();
    _developerButton->resize(_developerButton->sizeHint());
    _developerButton->move(_developerButton->cornerPosition(size()));
    _developerButton->raise();
}

// Reacts to three watched widgets. A resize of _formPanel moves the close button to 12 from the
// top right corner: a panel of 400 with a button of 32 puts it at x 356. A resize of _formSlide or
// a layout request of _form places the form again. The event is not consumed here, so the widget
// still handles it itself.
bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _formPanel && event->type() == QEvent::Resize)
        _closeButton->move(_formPanel->width() - Theme::loginCloseSize - 12, 12);
    else if ((watched == _formSlide && event->type() == QEvent::Resize) ||
             (watched == _form && event->type() == QEvent::LayoutRequest))
        layoutForm();
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::mousePressEvent(QMouseEvent *event)
{
    // Presses that no control took move the window.
    if (event->button() == Qt::LeftButton && !_showSuccess)
        WindowManager::instance()->startDragging();
    QWidget::mousePressEvent(event);
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::windowBackground);
}

// Reads the stored login without blocking and then fills the form. If remembering was off, the
// fields and the check box stay as they are. The test of self comes before any member is used,
// because the screen may close during the read.
QCoro::Task<> LoginScreen::loadSavedLoginInfo()
{
    QPointer<LoginScreen> self(this);
    AppLogger::info(QStringLiteral("开始加载保存的登录信息"), kTag);
    const SavedLoginInfo info = co_await StorageHelper::getSavedLoginInfo();
    if (!self)
        co_return;
    if (info.rememberMe) {
        _rememberMe->setChecked(true);
        _accountField->setText(info.account);
        _passwordField->setText(info.password);
        AppLogger::success(QStringLiteral("已加载保存的登录信息"), kTag);
    } else {
        AppLogger::info(QStringLiteral("用户未勾选记住我，不加载登录信息"), kTag);
    }
}

// An id that is empty means no captcha is ready, and _handleLogin refuses to sign in until one
// arrives.
void LoginScreen::_onCaptchaIdChanged(QString id)
{
    _captchaId = id;
    AppLogger::debug(QStringLiteral("验证码ID已更新: ") + id, kTag);
}

void LoginScreen::showMessage(const QString &text)
{
    MessageStrip::showMessage(this, text, MessageStrip::Kind::Error, Theme::loginStripDuration);
}

// Changes the flag and the button together, so that the guard in _handleLogin and what the user
// sees do not drift apart.
void LoginScreen::setLoading(bool loading)
{
    _isLoading = loading;
    _loginButton->setLoading(loading);
}

// Checks the input, runs the sign-in and restores the form afterwards. It returns at once while a
// login is running or after one has succeeded, so the button and the Return key may both call it
// freely.
QCoro::Task<> LoginScreen::_handleLogin()
{
    if (_isLoading || _showSuccess)
        co_return;
    QPointer<LoginScreen> self(this);

    // 1-2. The form, then the captcha id.
    if (!CustomTextField::validateAll({_accountField, _passwordField, _captchaField})) {
        showMessage(tr("请检查输入信息"));
        AppLogger::warning(QStringLiteral("表单验证失败"), kTag);
        co_return;
    }
    if (_captchaId.isEmpty()) {
        showMessage(tr("请先获取验证码"));
        co_return;
    }

    // Set before the first wait. Nothing suspends between the guard at the top and this line, so
    // two quick clicks cannot both get through.
    setLoading(true);
    // The texts are handed over by value, so editing the fields during the request changes neither
    // what is sent nor what is stored later.
    co_await signIn(_accountField->text(), _passwordField->text(), _captchaField->text(), _captchaId,
                     _rememberMe->isChecked());
    // 15. Back to the form unless the screen has gone or succeeded.
    if (self && !_showSuccess)
        setLoading(false);
}

// Sends the login request and passes its token on to the role check. A failed request, an answer
// of the wrong shape and an empty token each show their own message and return normally;
// _handleLogin then ends the loading state.
QCoro::Task<> LoginScreen::signIn(QString account, QString password, QString captcha, QString captchaId,
                                   bool rememberMe)
{
    QPointer<LoginScreen> self(this);
    // 3-7. The login request and its token.
    AppLogger::debug(QStringLiteral("开始调用登录API..."), kTag);
    AppLogger::debug(QStringLiteral("请求参数: username=") + account + QStringLiteral(", code=") + captcha +
                         QStringLiteral(", uuid=") + captchaId,
                     kTag);
    const ApiResult<LoginData> response = co_await UserApi::login(account, password, captcha, captchaId);
    if (!self)
        co_return;
    AppLogger::debug(QStringLiteral("API调用成功，开始处理响应..."), kTag);
    AppLogger::debug(QStringLiteral("API响应: success=%1, message=%2")
                         .arg(response.success ? QStringLiteral("true") : QStringLiteral("false"), response.message),
                     kTag);
    if (!response.success) {
        showMessage(response.message.isEmpty() ? tr("登录失败，请重试") : response.message);
        co_return;
    }
    // A missing record is replaced by one with isObject false, so it takes the same path as an
    // answer of the wrong type in the check below.
    const LoginData login = response.record.value_or(LoginData{QStringLiteral("Null"), false, QString()});
    AppLogger::debug(QStringLiteral("登录响应数据类型: ") + login.typeName, kTag);
    AppLogger::debug(QStringLiteral("登录响应数据内容: ") + response.logText, kTag);
    // Tested before the token, so that an answer of the wrong type is reported as a format error
    // and not as a missing token.
    if (!login.isObject) {
        AppLogger::error(QStringLiteral("登录响应数据格式错误"),
                         QStringLiteral("response.data不是Map类型: ") + login.typeName, kTag);
        showMessage(tr("登录响应格式错误，请重试"));
        co_return;
    }
    if (login.token.isEmpty()) {
        showMessage(tr("登录响应中缺少有效token，请重试"));
        co_return;
    }
    AppLogger::success(QStringLiteral("Token获取成功: ..."), kTag);
    co_await verifyRoleAndStore(login.token, account, password, rememberMe);
}

// Fetches the profile with the new token, which is passed as an argument because it has not been
// stored yet. Only the role "common" goes on to storing the token, then the remembered login, and
// finally the success card.
QCoro::Task<> LoginScreen::verifyRoleAndStore(QString token, QString account, QString password, bool rememberMe)
{
    QPointer<LoginScreen> self(this);
    // 8-10. The role check; nothing is stored unless it passes.
    AppLogger::debug(QStringLiteral("开始获取用户信息验证角色..."), kTag);
    const ApiResult<UserProfile> info = co_await UserApi::getUserInfo(token);
    if (!self)
        co_return;
    // The sign-in check reads the profile from the answer's "data" object only; an answer without
    // one carries no profile.
    const bool noProfile = info.record && !info.record->fromDataMember;
    // Two failures are kept apart. No answer, or a profile taken from outside "data", stops here
    // with the answer's message. An answer without a record does not count as noProfile; it passes
    // on to the check below, which reports readError or a general text.
    if (!info.answered() || noProfile) {
        AppLogger::error(QStringLiteral("获取用户信息失败"), info.message, kTag);
        showMessage(tr("获取用户信息失败，请重试: ") + info.message);
        co_return;
    }
    AppLogger::debug(QStringLiteral("用户信息: ") + info.logText, kTag);
    if (!info.record) {
        const QString reason = info.readError.value_or(tr("用户信息无法读取"));
        AppLogger::error(QStringLiteral("获取用户信息异常"), reason, kTag);
        showMessage(tr("获取用户信息异常，请重试: ") + reason);
        co_return;
    }
    // A reference into info, which lives in the coroutine's frame and so stays valid across the
    // waits below.
    const UserProfile &profile = *info.record;
    AppLogger::debug(QStringLiteral("用户信息获取成功，角色: ") + profile.roleKeyText + QStringLiteral(" (ID: ") +
                         profile.roleIdText + QLatin1Char(')'),
                     kTag);
    // The comparison is exact and case-sensitive, so an empty role or "Common" is refused too.
    // roleKeyText serves only the log and the message.
    if (profile.user.roleKey != QLatin1String("common")) {
        AppLogger::warning(QStringLiteral("用户角色不是common，禁止登录: ") + profile.roleKeyText, kTag);
        showMessage(tr("您的账户角色无权限访问用户端，请联系管理员\n当前角色：") + profile.roleKeyText);
        co_return;
    }

    // 11-13. Store the token and the remembered login, then the success card.
    co_await StorageHelper::saveToken(token);
    if (!self)
        co_return;
    UserManager::setLoginStatus(token);
    AppLogger::success(QStringLiteral("用户角色验证通过: ") + profile.roleKeyText + QStringLiteral(" (ID: ") +
                           profile.roleIdText + QLatin1Char(')'),
                       kTag);
    AppLogger::info(QStringLiteral("登录用户: ") + profile.displayName.value_or(QStringLiteral("用户")) +
                        QStringLiteral(" (") + profile.userNameText + QStringLiteral(", ID: ") + profile.userIdText +
                        QLatin1Char(')'),
                    kTag);

    // Called whether or not the box is ticked, with the flag passed along; loadSavedLoginInfo
    // fills the form only when rememberMe comes back true.
    co_await StorageHelper::saveLoginInfo(account, password, rememberMe);
    if (!self)
        co_return;
    AppLogger::success(QStringLiteral("登录信息保存完成"), kTag);

    setShowSuccess();
    AppLogger::success(QStringLiteral("登录成功，准备显示成功动画"), kTag);
}

void LoginScreen::setShowSuccess()
{
    // This flag makes _handleLogin leave the loading state on, refuses further logins, stops
    // window dragging and turns the update check's stillOpen to false.
    _showSuccess = true;
    _panels->hide();
    _developerButton->hide();
    // There may be no message strip showing, so the result is tested. One left from an earlier
    // failure would otherwise stay over the success card.
    if (MessageStrip *strip = MessageStrip::current(this))
        strip->close();
    _successWidget = new SuccessAnimationWidget(
        tr("登录成功！"), tr("正在为您准备主界面..."),
        [self = QPointer<LoginScreen>(this)] {
            if (self)
                self->_animateWindowResizeAndNavigate();
        },
        this);
    // resizeEvent sizes the card only on later changes, so it needs its first geometry here.
    _successWidget->setGeometry(rect());
    _successWidget->show();
    // The form and its focused control have just been hidden, so the card takes the keyboard
    // focus.
    _successWidget->setFocus();
}

void LoginScreen::_animateWindowResizeAndNavigate()
{
    LoginTransition::animateWindowResizeAndNavigate(this);
}
