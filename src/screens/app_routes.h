#pragma once

#include <functional>

class QWidget;

// The screens that hand over to each other by name, so that none of them includes another: the
// sign-in hands over to Home, the home screen falls back to Login, the exclusive-service page opens
// the joined connections. The table knows no screen itself: the start of the program gives it the
// client's own (ClientRoutes::install). Tests may put a screen of their own in place of one.
class AppRoutes
{
public:
    enum class Route { Login, Home, JoinedConnections };
    using Factory = std::function<QWidget *()>;

    // A new screen for route: the one a test put in place, otherwise the client's own.
    static QWidget *create(Route route);
    // How the client makes its own screen for route.
    static void setClientFactory(Route route, Factory factory);
    // Replaces how route is created; an empty factory restores the client's own screen.
    static void setFactory(Route route, Factory factory);
};
