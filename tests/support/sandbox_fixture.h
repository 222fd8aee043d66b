#pragma once

#include "sandbox_server.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// The sandbox platform inside the test process, on a free loopback port, with the client pointed
// at it. One per test program; reset() between test cases.
class SandboxFixture
{
public:
    SandboxFixture();
    ~SandboxFixture();

    sandbox::SandboxServer &server() { return *_server; }
    QString baseUrl() const;
    // Forgets overrides, scripted answers, recorded requests and state changes; the clock is the
    // real one again. The client's records of waiting numbers in the default folder go too.
    void reset();

    // Answer one route with the given status and JSON text.
    void answer(const char *method, const char *path, int status, const std::string &body);
    // Answer one call of a route: the ordinal-th from now (1: the next one), e.g.
    // script("POST", "/api/v1/phone/code", 3, {.body = R"({"code":200,...})"}). The route's other
    // calls get their usual answer.
    void script(const char *method, const char *path, int ordinal, sandbox::Override answer);
    // Moves the sandbox's clock forward, e.g. advance(std::chrono::seconds(30)): an SMS due by
    // then arrives at the next code query, without waiting.
    void advance(std::chrono::nanoseconds step);

    // Signs in through UserApi (captcha, then login, with the captcha answer fixed beforehand) and
    // returns the token, or "" when that failed. Waits with QCoro::waitFor: for tests only.
    QString signIn(const QString &account = QStringLiteral("demo"),
                   const QString &password = QStringLiteral("demo123"));

    // Where a JSON answer differs from the shape the client reads, or "" when it conforms. A shape
    // is "integer", "number", "string", "boolean" or "string|null"; an object shape asks for exactly
    // its members; an array shape of one element asks for a non-empty array whose every element has
    // that shape.
    static QString shapeMismatch(const sandbox::Json &value, const sandbox::Json &shape,
                                 const QString &where = QStringLiteral("data"));

private:
    std::unique_ptr<sandbox::SandboxServer> _server;
};

// Per-user preferences in a temporary directory for the whole test program.
// On Windows the preferences are the registry, where no directory applies: there the program's
// preferences are kept under an application name of its own, removed again at the end.
class TemporarySettings
{
public:
    TemporarySettings();
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings &) = delete;
    TemporarySettings &operator=(const TemporarySettings &) = delete;
    QString path() const { return _dir.path(); }
    void clear();
    // Everything the client has stored as preferences, as one text (to prove a secret is not in it).
    QString storedText() const;

private:
    QTemporaryDir _dir;
    // The preferences' application name before this program's own (Windows).
    QString _previousApplication;
};
