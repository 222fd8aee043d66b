#pragma once

// The client's own screens behind the route table (AppRoutes), so that the screens hand over to
// each other by name without including one another: the login screen (which checks for updates
// each time it opens), the home screen and the joined-connections page. Installed once at the
// start of the program, before the first screen is made; installing again changes nothing.
class ClientRoutes
{
public:
    static void install();
};
