#include "screens/app_routes.h"

#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"

#include <map>

namespace {

std::map<AppRoutes::Route, AppRoutes::Factory> &overrides()
{
    static std::map<AppRoutes::Route, AppRoutes::Factory> factories;
    return factories;
}

} // namespace

QWidget *AppRoutes::create(Route route)
{
    if (const auto it = overrides().find(route); it != overrides().end() && it->second)
        return it->second();
    switch (route) {
    case Route::Login:
        return new LoginScreen();
    case Route::Home:
        return new HomeScreen();
    }
    return nullptr;
}

void AppRoutes::setFactory(Route route, Factory factory)
{
    if (factory)
        overrides()[route] = std::move(factory);
    else
        overrides().erase(route);
}
