#include "sandbox_fixture.h"

#include "utils/app_config.h"

#include <QDir>
#include <QSettings>

#include <stdexcept>

SandboxFixture::SandboxFixture() : _server(std::make_unique<sandbox::SandboxServer>())
{
    if (!_server->start())
        throw std::runtime_error("sandbox did not start");
    AppConfig::setApiBaseUrl(baseUrl());
}

SandboxFixture::~SandboxFixture()
{
    _server->stop();
}

QString SandboxFixture::baseUrl() const
{
    return QString::fromStdString(_server->baseUrl());
}

void SandboxFixture::reset()
{
    _server->reset();
    AppConfig::setApiBaseUrl(baseUrl());
}

void SandboxFixture::answer(const char *method, const char *path, int status, const std::string &body)
{
    sandbox::Override answer;
    answer.status = status;
    answer.body = body;
    _server->setOverride(method, path, answer);
}

TemporarySettings::TemporarySettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _dir.path());
}

void TemporarySettings::clear()
{
    QDir(_dir.path()).removeRecursively();
    QDir().mkpath(_dir.path());
}
