/*
 * Keeps the replacement answers in two maps under "METHOD path" and picks the one a call gets.
 * script() files an answer under an absolute call number; take() advances the route's count, looks
 * there first and then falls back to the standing override.
 */
#include "scripted_answers.h"

#include <stdexcept>

namespace sandbox {

namespace {

std::string key(const std::string &method, const std::string &path)
{
    return method + " " + path;
}

} // namespace

void ScriptedAnswers::setOverride(const std::string &method, const std::string &path, Override answer)
{
    _overrides[key(method, path)] = std::move(answer);
}

void ScriptedAnswers::clearOverride(const std::string &method, const std::string &path)
{
    _overrides.erase(key(method, path));
}

void ScriptedAnswers::script(const std::string &method, const std::string &path, int ordinal, Override answer)
{
    // Checked before the map is touched, so a refused ordinal leaves no empty script behind.
    if (ordinal < 1)
        throw std::invalid_argument("a scripted call is counted from 1");
    Script &script = _scripts[key(method, path)];
    // With 2 calls already counted, ordinal 3 is stored under call 5.
    script.byCall[script.calls + ordinal] = std::move(answer);
}

void ScriptedAnswers::clear()
{
    _overrides.clear();
    _scripts.clear();
}

std::optional<Override> ScriptedAnswers::take(const std::string &method, const std::string &path)
{
    const std::string route = key(method, path);
    const auto script = _scripts.find(route);
    if (script != _scripts.end()) {
        const long long call = ++script->second.calls;
        const auto scripted = script->second.byCall.find(call);
        if (scripted != script->second.byCall.end()) {
            // Moved out first, since erasing the entry destroys it.
            Override answer = std::move(scripted->second);
            script->second.byCall.erase(scripted);
            // A route's count ends with its last scripted answer; the next script counts afresh.
            if (script->second.byCall.empty())
                _scripts.erase(script);
            return answer;
        }
    }
    const auto standing = _overrides.find(route);
    if (standing != _overrides.end())
        return standing->second;
    return std::nullopt;
}

} // namespace sandbox
