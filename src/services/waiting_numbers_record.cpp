#include "services/waiting_numbers_record.h"

#include "models/json_reader.h"
#include "utils/logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <string_view>

namespace {

const QString kTag = QStringLiteral("WAITING_NUMBERS");

// A record holds a few hundred numbers at most, some hundred bytes each; anything far larger is
// not one.
constexpr qint64 kMaxRecordSize = 1024 * 1024;

// Members that the record always writes: absent or null is as wrong as another type.
QString requiredText(const Json &object, const char *member)
{
    const std::optional<QString> text = JsonReader::optionalText(object, member);
    if (!text)
        throw JsonReadError(member, "文本", Json());
    return *text;
}

std::int64_t requiredInteger(const Json &object, const char *member)
{
    const std::optional<std::int64_t> value = JsonReader::optionalInteger(object, member);
    if (!value)
        throw JsonReadError(member, "整数", Json());
    return *value;
}

Json numberToJson(const WaitingNumber &number)
{
    Json json = Json::object();
    json["number"] = number.number.toStdString();
    json["projectCode"] = number.projectCode.toStdString();
    json["projectName"] = number.projectName.toStdString();
    json["origin"] = number.origin.toStdString();
    json["operator"] = number.operatorCode.toStdString();
    json["rentedAt"] = number.rentedAtMs;
    return json;
}

WaitingNumber numberFromJson(const Json &value)
{
    const Json &object = JsonReader::object(value, "numbers[]");
    WaitingNumber number;
    number.number = requiredText(object, "number");
    number.projectCode = requiredText(object, "projectCode");
    number.projectName = requiredText(object, "projectName");
    number.origin = requiredText(object, "origin");
    number.operatorCode = requiredText(object, "operator");
    number.rentedAtMs = requiredInteger(object, "rentedAt");
    return number;
}

// Why a record cannot be used, for the log line of putAside().
struct Unreadable
{
    QString reason;
};

// The numbers of the record text, which must name account userId. Throws Unreadable otherwise.
std::vector<WaitingNumber> numbersFromText(const QByteArray &content, std::int64_t userId)
{
    const JsonParseResult parsed = parseJson(std::string_view(content.constData(), std::size_t(content.size())));
    if (!parsed.value)
        throw Unreadable{QStringLiteral("不是有效的JSON: ") + parsed.error};
    try {
        const Json &record = JsonReader::object(*parsed.value, "record");
        const std::int64_t owner = requiredInteger(record, "userId");
        if (owner != userId)
            throw Unreadable{QStringLiteral("属于其他账户 ") + QString::number(owner)};
        const Json *list = JsonReader::optionalArray(record, "numbers");
        if (!list)
            throw JsonReadError("numbers", "数组", Json());
        std::vector<WaitingNumber> numbers;
        numbers.reserve(list->size());
        for (const Json &element : *list)
            numbers.push_back(numberFromJson(element));
        return numbers;
    } catch (const JsonReadError &error) {
        throw Unreadable{QStringLiteral("格式错误: ") + QString::fromUtf8(error.what())};
    }
}

} // namespace

namespace {

QString &defaultDirectoryOverride()
{
    static QString directory;
    return directory;
}

} // namespace

WaitingNumbersRecord::WaitingNumbersRecord(QString directory)
    : _directory(!directory.isEmpty()                   ? std::move(directory)
                 : !defaultDirectoryOverride().isEmpty() ? defaultDirectoryOverride()
                                                         : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{}

void WaitingNumbersRecord::setDefaultDirectory(const QString &directory)
{
    defaultDirectoryOverride() = directory;
}

QString WaitingNumbersRecord::pathFor(std::int64_t userId) const
{
    // Named from the number alone: nothing the server or the user sent becomes part of a path.
    return QDir(_directory)
        .filePath(QStringLiteral("waiting-numbers-") + QString::number(userId) + QStringLiteral(".json"));
}

std::vector<WaitingNumber> WaitingNumbersRecord::load(std::int64_t userId)
{
    if (_directory.isEmpty())
        return {};
    const QString path = pathFor(userId);
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        putAside(path, QStringLiteral("无法打开: ") + file.errorString());
        return {};
    }
    const QByteArray content = file.read(kMaxRecordSize + 1);
    file.close();
    if (content.size() > kMaxRecordSize) {
        putAside(path, QStringLiteral("文件过大"));
        return {};
    }
    try {
        std::vector<WaitingNumber> numbers = numbersFromText(content, userId);
        AppLogger::info(QStringLiteral("读取待收码号码记录: 账户 ") + QString::number(userId) + QStringLiteral(", ") +
                            QString::number(numbers.size()) + QStringLiteral(" 个号码"),
                        kTag);
        return numbers;
    } catch (const Unreadable &unreadable) {
        putAside(path, unreadable.reason);
    }
    return {};
}

void WaitingNumbersRecord::putAside(const QString &path, const QString &reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    // Two records put aside within the same millisecond keep their own names.
    for (int attempt = 2; QFileInfo::exists(aside) && attempt < 100; ++attempt)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(attempt);
    if (QFile::rename(path, aside)) {
        AppLogger::warning(QStringLiteral("待收码号码记录无法读取，已移至 ") + QDir::toNativeSeparators(aside) +
                               QStringLiteral(": ") + reason,
                           kTag);
        return;
    }
    // Left where it is: the next save replaces it.
    AppLogger::warning(QStringLiteral("待收码号码记录无法读取，也无法移开 ") + QDir::toNativeSeparators(path) +
                           QStringLiteral(": ") + reason,
                       kTag);
}

bool WaitingNumbersRecord::save(std::int64_t userId, const std::vector<WaitingNumber> &numbers)
{
    if (_directory.isEmpty()) {
        AppLogger::error(QStringLiteral("无法保存待收码号码记录"), QStringLiteral("没有应用数据目录"), kTag);
        return false;
    }
    const QString path = pathFor(userId);
    const QString shownPath = QDir::toNativeSeparators(path);
    if (numbers.empty()) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return true;
        AppLogger::error(QStringLiteral("无法删除待收码号码记录 ") + shownPath, file.errorString(), kTag);
        return false;
    }
    if (!QDir().mkpath(_directory)) {
        AppLogger::error(QStringLiteral("无法保存待收码号码记录 ") + shownPath,
                         QStringLiteral("无法创建目录 ") + QDir::toNativeSeparators(_directory), kTag);
        return false;
    }
    Json record = Json::object();
    record["userId"] = userId;
    Json list = Json::array();
    for (const WaitingNumber &number : numbers)
        list.push_back(numberToJson(number));
    record["numbers"] = std::move(list);
    const QByteArray content =
        QByteArray::fromStdString(record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");

    // Written beside and renamed over the old record once complete: a failure or a crash on the
    // way leaves the old one as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        AppLogger::error(QStringLiteral("无法保存待收码号码记录 ") + shownPath, file.errorString(), kTag);
        return false;
    }
#ifndef Q_OS_WIN
    // The account's numbers are the owner's business alone (Windows: the profile's folder is).
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        AppLogger::error(QStringLiteral("无法设置待收码号码记录的权限 ") + shownPath, file.errorString(), kTag);
        file.cancelWriting();
        return false;
    }
#endif
    // Flushed before the commit: a write that fails as the buffer is flushed on commit() (a full
    // disk) goes unnoticed there, and the cut-off copy would replace the record.
    if (file.write(content) != content.size() || !file.flush() || !file.commit()) {
        AppLogger::error(QStringLiteral("无法保存待收码号码记录 ") + shownPath, file.errorString(), kTag);
        return false;
    }
    return true;
}

std::int64_t WaitingNumbersRecord::remainingSeconds(qint64 rentedAtMs, qint64 nowMs, std::int64_t lifetimeSeconds)
{
    if (lifetimeSeconds <= 0)
        return 0;
    // A clock set back since the rental: no time has passed.
    if (nowMs <= rentedAtMs)
        return lifetimeSeconds;
    // The difference of any two times fits unsigned, where the signed one could overflow.
    const std::uint64_t elapsedSeconds = (std::uint64_t(nowMs) - std::uint64_t(rentedAtMs)) / 1000;
    if (elapsedSeconds >= std::uint64_t(lifetimeSeconds))
        return 0;
    return lifetimeSeconds - std::int64_t(elapsedSeconds);
}
