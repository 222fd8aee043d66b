/*
 * Keeps one table from route to screen factory, which setClientFactory() has to fill before
 * create() looks a route up.
 */
#include "screens/app_routes.h"

#include <QtGlobal>

#include <map>

namespace {

using Factories = std::map<AppRoutes::Route, AppRoutes::Factory>;

Factories &clientFactories()
{
    static Factories factories;
    return factories;
}

} // namespace

QWidget *AppRoutes::create(Route route)
{
    const auto own = clientFactories().find(route);
    Q_ASSERT_X(own != clientFactories().end(), "AppRoutes::create", "no screen installed for the route");
    // Where assertions are compiled out, a route without a factory gives null.
    return own != clientFactories().end() ? own->second() : nullptr;
}

void AppRoutes::setClientFactory(Route route, Factory factory)
{
    if (factory)
        clientFactories()[route] = std::move(factory);
    else
        clientFactories().erase(route);
}
