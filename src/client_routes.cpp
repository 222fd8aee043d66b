/*
 * Gives AppRoutes a factory for each client screen; a factory makes a new screen at each call, and
 * the login screen is handed its update check here instead of naming the update flow itself.
 */
#include "client_routes.h"

#include "screens/app_routes.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "screens/joined_connections/joined_connections_page.h"
#include "screens/update/update_flow.h"

void ClientRoutes::install()
{
    AppRoutes::setClientFactory(AppRoutes::Route::Login,
                                [] { return new LoginScreen(&UpdateFlow::checkUpdateOnStartup); });
    AppRoutes::setClientFactory(AppRoutes::Route::Home, [] { return new HomeScreen(); });
    AppRoutes::setClientFactory(AppRoutes::Route::JoinedConnections, [] { return new JoinedConnectionsPage(); });
}
