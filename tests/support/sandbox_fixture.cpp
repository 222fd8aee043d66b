#include "sandbox_fixture.h"

#include "services/waiting_numbers_record.h"

#include "services/user_api.h"
#include "stored_settings.h"
#include "utils/app_config.h"
#include "utils/storage_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

SandboxFixture::SandboxFixture()
    : _server(std::make_unique<sandbox::SandboxServer>())
{
    // The base URL is passed on only after a successful start; a failure throws, so no test runs
    // without a server.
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
    // The numbers the client recorded as waiting are no longer rented: their records go too.
    QDir records(WaitingNumbersRecord().directory());
    for (const QString &name : records.entryList({QStringLiteral("waiting-numbers-*")}, QDir::Files))
        records.remove(name);
}

void SandboxFixture::answer(const char *method, const char *path, int status, const std::string &body)
{
    sandbox::Override answer;
    answer.status = status;
    answer.body = body;
    _server->setOverride(method, path, answer);
}

void SandboxFixture::script(const char *method, const char *path, int ordinal, sandbox::Override answer)
{
    _server->script(method, path, ordinal, std::move(answer));
}

void SandboxFixture::advance(std::chrono::nanoseconds step)
{
    _server->advanceClock(step);
}

QString SandboxFixture::signIn(const QString &account, const QString &password)
{
    const std::string answer = "2468";
    // The answer is fixed before the captcha is requested, so login can send it without reading
    // the picture.
    _server->withState([&answer](sandbox::SandboxState &state) { state.nextCaptchaAnswer = answer; });
    const ApiResult<CaptchaData> captcha = QCoro::waitFor(UserApi::getCaptcha());
    if (!captcha.success || !captcha.record || !captcha.record->captchaId)
        return {};
    const ApiResult<LoginData> login =
        QCoro::waitFor(UserApi::login(account, password, QString::fromStdString(answer), *captcha.record->captchaId));
    if (!login.success || !login.record)
        return {};
    return login.record->token;
}

// Walks value and shape together and returns the first difference found. The recursion extends
// where, so a wrong id in the third element of a list reads "data.list[2].id: expected integer,
// got "7"".
QString SandboxFixture::shapeMismatch(const sandbox::Json &value, const sandbox::Json &shape, const QString &where)
{
    const QString found = QString::fromStdString(value.dump());
    if (shape.is_string()) {
        const std::string type = shape.get<std::string>();
        // "integer" is stricter than "number": 3.5 passes only the latter. An unknown type name
        // matches nothing and is reported as a mismatch.
        const bool ok = type == "integer"       ? value.is_number_integer()
                        : type == "number"      ? value.is_number()
                        : type == "string"      ? value.is_string()
                        : type == "boolean"     ? value.is_boolean()
                        : type == "string|null" ? value.is_string() || value.is_null()
                                                : false;
        return ok ? QString()
                  : where + QStringLiteral(": expected ") + QString::fromStdString(type) + QStringLiteral(", got ") +
                        found;
    }
    if (shape.is_object()) {
        if (!value.is_object())
            return where + QStringLiteral(": expected an object, got ") + found;
        // Equal sizes, together with the check that each key of the shape is present, leave no
        // room for extra members.
        if (value.size() != shape.size())
            return where + QStringLiteral(": members differ: ") + found;
        for (const auto &[key, member] : shape.items()) {
            if (!value.contains(key))
                return where + QStringLiteral(": no member ") + QString::fromStdString(key);
            const QString inner =
                shapeMismatch(value[key], member, where + QLatin1Char('.') + QString::fromStdString(key));
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    // What is left is an array shape. An empty array fails, having no element to compare with
    // shape[0].
    if (!value.is_array() || value.empty())
        return where + QStringLiteral(": expected a non-empty array, got ") + found;
    for (size_t i = 0; i < value.size(); ++i) {
        const QString inner = shapeMismatch(value[i], shape[0], where + QStringLiteral("[%1]").arg(i));
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

TemporarySettings::TemporarySettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _dir.path());
#ifdef Q_OS_WIN
    _previousApplication = StorageHelper::preferencesApplication();
    StorageHelper::setPreferencesApplication(QStringLiteral("VelmoraClient-test-") +
                                             QFileInfo(_dir.path()).fileName());
#endif
}

TemporarySettings::~TemporarySettings()
{
#ifdef Q_OS_WIN
    QSettings organisation(QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmora"), QSettings::NativeFormat);
    organisation.remove(StorageHelper::preferencesApplication());
    organisation.sync();
    StorageHelper::setPreferencesApplication(_previousApplication);
#endif
}

void TemporarySettings::clear()
{
    QDir(_dir.path()).removeRecursively();
    QDir().mkpath(_dir.path());
#ifdef Q_OS_WIN
    QSettings settings = StoredSettings::preferences();
    settings.clear();
    settings.sync();
#endif
}

QString TemporarySettings::storedText() const
{
#ifdef Q_OS_WIN
    return StoredSettings::preferencesText();
#else
    return StoredSettings::filesText(_dir.path());
#endif
}
