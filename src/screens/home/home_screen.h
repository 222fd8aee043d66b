#pragma once

#include "models/user_model.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BusySpinner;
class CloseGuard;
class HomePageSwitcher;
class HomeTitleBar;
class NumberSessions;
class QVariantAnimation;
class TransitionOverlay;

// The main window after sign-in: its own title bar (product name, the page entries, the user
// with the balance, the window controls) and below it one of the working pages (homePages()). It
// loads the user's profile when it opens; without a token, or when the profile cannot be loaded,
// it returns to the login screen. The whole screen is the window's drag area.
//
// The rented numbers belong to the home screen, not to the reception page: they keep polling
// while another page is shown and end, unreleased, when the home screen closes; a close of the
// window that the user asks for while some still wait asks first (CloseGuard). The balance in the
// title bar is read again whenever the user spends or may have paid.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    // Creates the page for a navigation index, an index into homePages().
    using PageFactory = std::function<QWidget *(int index)>;

    explicit HomeScreen(QWidget *parent = nullptr);

    // Replaces how pages are created (the rows of homePages() by default); set it before the
    // profile has loaded.
    void setPageFactory(PageFactory factory);

    static QString roleLabel(const QString &roleKey);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> loadUserInfoIfOpen(QPointer<HomeScreen> self);
    QCoro::Task<> _loadUserInfo();
    void showProfile();
    void _showErrorAndRedirect(const QString &message);
    void _redirectToLogin();
    void selectPage(int index);
    QWidget *createPage(int index);
    void setMaximized(bool maximized);
    void toggleMaximized();
    void minimize();
    void closeWindow();
    void applyFadeIn();
    // Reads the profile again for the balance; refreshes asked for while one runs make one more.
    QCoro::Task<> refreshBalance();

    bool _isLoading = true;
    bool _isMaximized = false;
    std::optional<UserData> _userData;
    int _selectedIndex = 0;
    PageFactory _pageFactory;
    NumberSessions *_numberSessions = nullptr;
    CloseGuard *_closeGuard = nullptr;
    bool _balanceRefreshing = false;
    bool _balanceRefreshAgain = false;
    // A payment page was opened: the balance is read again when the window is active once more.
    bool _paymentPending = false;

    BusySpinner *_spinner = nullptr;
    QWidget *_content = nullptr;
    HomeTitleBar *_titleBar = nullptr;
    QWidget *_body = nullptr;
    HomePageSwitcher *_pages = nullptr;
    QVariantAnimation *_fadeIn = nullptr;
    TransitionOverlay *_fadeVeil = nullptr;
    std::optional<QPoint> _pressPosition;
};
