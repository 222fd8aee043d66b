#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace sandbox {

// A test's replacement for the answer of one route.
struct Override
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::chrono::milliseconds delay{0};
    // Send the status line and headers, then drop the connection before the body.
    bool closeConnection = false;
};

// The answers tests put in place of the sandbox's own, per route (method and path): a standing
// override for every call, and scripted answers for particular calls. Not thread-safe: the
// server guards it.
//
// A scripted answer's ordinal counts the route's calls from the moment it is scripted: 1 is the
// next call, 3 the third from now. Calls whose body is refused for its size never reach the route
// and are not counted. The scripted answer wins over the override; calls without one get the
// override, or else the sandbox's own answer.
class ScriptedAnswers
{
public:
    void setOverride(const std::string &method, const std::string &path, Override answer);
    void clearOverride(const std::string &method, const std::string &path);
    // ordinal from 1; scripting a call that already has an answer replaces it.
    void script(const std::string &method, const std::string &path, int ordinal, Override answer);
    // Forgets every override and scripted answer.
    void clear();

    // Counts one call of the route and returns the answer that replaces the sandbox's, if any.
    std::optional<Override> take(const std::string &method, const std::string &path);

private:
    struct Script
    {
        long long calls = 0;                  // calls counted since the script began
        std::map<long long, Override> byCall; // the answers still to give, by call number
    };

    std::map<std::string, Override> _overrides;
    std::map<std::string, Script> _scripts; // only routes with answers still to give
};

} // namespace sandbox
