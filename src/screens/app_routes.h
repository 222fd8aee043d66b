#pragma once

#include <functional>

class QWidget;

// The screens that hand over to each other by name, so that none of them includes another: the
// sign-in hands over to Home, the home screen falls back to Login, the exclusive-service page opens
// the joined connections. The table knows no screen itself: the start of the program gives it the
// client's own (ClientRoutes::install); tests may give it screens of their own instead.
class AppRoutes
{
public:
    enum class Route { Login, Home, JoinedConnections };
    using Factory = std::function<QWidget *()>;

    // A new screen for route, made by the factory set for it.
    static QWidget *create(Route route);
    // How the screen for route is made; an empty factory removes it.
    static void setClientFactory(Route route, Factory factory);
};
