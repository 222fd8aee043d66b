#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>

class QWidget;

// The way from the login screen to the home screen once the success card has played: the window
// grows to 1200 x 800 around its own centre (400 ms), then the home screen fades in over the
// login screen (400 ms). Every step checks that the login screen is still open; window-manager
// failures never stop the way to the home screen.
class LoginTransition
{
public:
    // Runs the centre expansion through WindowManager::instance() and then navigateToHome. The
    // window animation is a child of loginScreen (one at a time; a new call releases the earlier).
    static void animateWindowResizeAndNavigate(QWidget *loginScreen);
    // Replaces loginScreen by a new HomeScreen with a 400 ms fade, if loginScreen is still open.
    static void navigateToHome(QWidget *loginScreen);

    // The top left corner that keeps the centre of a window of size at position when it grows to
    // the home window size.
    static QPointF expandedPosition(const QSize &size, const QPoint &position);
};
