#pragma once

#include "sandbox_server.h"

#include <QString>
#include <QTemporaryDir>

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
    // Forgets overrides, recorded requests and state changes.
    void reset();

    // Answer one route with the given status and JSON text.
    void answer(const char *method, const char *path, int status, const std::string &body);

private:
    std::unique_ptr<sandbox::SandboxServer> _server;
};

// Per-user preferences in a temporary directory for the whole test program.
class TemporarySettings
{
public:
    TemporarySettings();
    QString path() const { return _dir.path(); }
    void clear();

private:
    QTemporaryDir _dir;
};
