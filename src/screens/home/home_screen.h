#pragma once

#include "models/user_model.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BusySpinner;
class HomePageSwitcher;
class HomeTitleBar;
class QVariantAnimation;
class TransitionOverlay;

// The main window after sign-in: its own title bar (product name, the three page entries, the
// user with the balance, the window controls) and below it one of the three working pages. It
// loads the user's profile when it opens; without a token, or when the profile cannot be loaded,
// it returns to the login screen. The whole screen is the window's drag area.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    // Creates the page for a navigation index (0 "信息接收", 1 "专属对接", 2 "账户充值").
    using PageFactory = std::function<QWidget *(int index)>;

    explicit HomeScreen(QWidget *parent = nullptr);

    // Replaces how pages are created (the three working pages by default); set it before the
    // profile has loaded.
    void setPageFactory(PageFactory factory);

    static QString roleLabel(const QString &roleKey);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    static QCoro::Task<> _loadUserInfoIfOpen(QPointer<HomeScreen> self);
    QCoro::Task<> _loadUserInfo();
    void _showProfile();
    void _showErrorAndRedirect(const QString &message);
    void _redirectToLogin();
    void _selectPage(int index);
    QWidget *_createPage(int index);
    void _setMaximized(bool maximized);
    void _toggleMaximized();
    void _minimize();
    void _close();
    void _applyFadeIn();

    bool _isLoading = true;
    bool _isMaximized = false;
    std::optional<UserData> _userData;
    int _selectedIndex = 0;
    PageFactory _pageFactory;

    BusySpinner *_spinner = nullptr;
    QWidget *_content = nullptr;
    HomeTitleBar *_titleBar = nullptr;
    QWidget *_body = nullptr;
    HomePageSwitcher *_pages = nullptr;
    QVariantAnimation *_fadeIn = nullptr;
    TransitionOverlay *_fadeVeil = nullptr;
    std::optional<QPoint> _pressPosition;
};
