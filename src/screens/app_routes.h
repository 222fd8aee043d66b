#pragma once

#include <functional>

class QWidget;

// The screens that hand over to each other by name, so that none of them includes another: the
// sign-in hands over to Home, the home screen falls back to Login. Tests may put a screen of their
// own in place of one.
class AppRoutes
{
public:
    enum class Route { Login, Home };
    using Factory = std::function<QWidget *()>;

    // A new screen for route.
    static QWidget *create(Route route);
    // Replaces how route is created; an empty factory restores the client's own screen.
    static void setFactory(Route route, Factory factory);
};
