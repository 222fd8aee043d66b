/*
 * Builds the platform's in-memory state from its seed options, then serves lookups, random texts
 * and rental checks on it. Lookups scan a vector from the front and return a pointer to the first
 * match, or null. Such a pointer refers into the vector itself, so adding elements may leave it
 * dangling. Random texts, tokens included, draw on one shared generator, so each draw shifts the
 * ones after it.
 */
#include "sandbox_state.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace sandbox {

// Hashes the archive before moving it into the package; after the move the parameter no longer
// reliably holds the bytes to hash.
std::shared_ptr<const UpdatePackage> UpdatePackage::fromArchive(std::string archive)
{
    auto package = std::make_shared<UpdatePackage>();
    package->sha256 =
        QCryptographicHash::hash(QByteArrayView(archive.data(), qsizetype(archive.size())), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    package->archive = std::move(archive);
    return package;
}

Json SandboxUser::profileJson() const
{
    Json profile = Json::object();
    profile["balance"] = balance;
    profile["maxLockNumber"] = maxLockNumber;
    profile["nickName"] = nickName;
    profile["referralAmount"] = referralAmount;
    profile["referralCode"] = referralCode;
    profile["roleId"] = roleId;
    profile["roleKey"] = roleKey;
    profile["userId"] = userId;
    profile["userName"] = userName;
    return profile;
}

// The generator starts from a fixed number, so a rebuilt state repeats the same random sequence
// for the same order of calls.
SandboxState::SandboxState(SeedOptions options)
    : seed(std::move(options))
    , random(20261215)
{
    SandboxUser demo;
    demo.userId = 10001;
    demo.userName = seed.demoAccount;
    demo.nickName = "演示用户";
    demo.password = seed.demoPassword;
    demo.roleKey = "common";
    demo.roleId = 2;
    demo.balance = 128.5;
    demo.maxLockNumber = 10;
    demo.referralCode = "VM8K2Q";
    users.push_back(demo);

    SandboxUser vip;
    vip.userId = 10002;
    vip.userName = seed.vipAccount;
    vip.nickName = "VIP演示";
    vip.password = seed.vipPassword;
    vip.roleKey = "vip";
    vip.roleId = 3;
    vip.balance = 999;
    vip.maxLockNumber = 50;
    vip.referralCode = "VM9VIP";
    users.push_back(vip);

    // Working copies: the state can change these, as when releasesToFail counts down, while seed
    // keeps the starting values.
    smsDelay = seed.smsDelay;
    releasesToFail = seed.failedReleases;
    latestVersion = seed.latestVersion;
    seedCatalogue(*this);
}

std::string SandboxState::nowText() const
{
    return dateTimeText(clock.wallNow());
}

SandboxUser *SandboxState::userById(int64_t userId)
{
    for (SandboxUser &user : users)
        if (user.userId == userId)
            return &user;
    return nullptr;
}

SandboxUser *SandboxState::userByName(const std::string &userName)
{
    for (SandboxUser &user : users)
        if (user.userName == userName)
            return &user;
    return nullptr;
}

std::string SandboxState::randomHex(int length)
{
    static const char digits[] = "0123456789abcdef";
    std::uniform_int_distribution<int> pick(0, 15);
    std::string out;
    for (int i = 0; i < length; ++i)
        out.push_back(digits[pick(random)]);
    return out;
}

std::string SandboxState::randomDigits(int length)
{
    std::uniform_int_distribution<int> pick(0, 9);
    std::string out;
    for (int i = 0; i < length; ++i)
        out.push_back(static_cast<char>('0' + pick(random)));
    return out;
}

SandboxProject *SandboxState::projectByCode(const std::string &code)
{
    for (SandboxProject &project : projects)
        if (project.code == code)
            return &project;
    return nullptr;
}

ConnectionOffer *SandboxState::connectionByCode(const std::string &code)
{
    for (ConnectionOffer &offer : connections)
        if (offer.code == code)
            return &offer;
    return nullptr;
}

// Needs both user and code to match, since different users can have joined the same code.
JoinedConnection *SandboxState::joinedConnection(int64_t userId, const std::string &code)
{
    for (JoinedConnection &connection : joined)
        if (connection.userId == userId && connection.connectionCode == code)
            return &connection;
    return nullptr;
}

// The end is exclusive: with a lifetime of 600 seconds, a rental is active at 599 seconds and over
// at exactly 600. Pass a time from clock.now(), or advances of the sandbox clock go unnoticed.
bool SandboxState::isActive(const Rental &rental, SteadyClock::time_point now) const
{
    return !rental.released && now - rental.rentedAt < rentalLifetime;
}

int SandboxState::activeRentalCount(int64_t userId, SteadyClock::time_point now) const
{
    int count = 0;
    for (const Rental &rental : rentals)
        if (rental.userId == userId && isActive(rental, now))
            ++count;
    return count;
}

// Adds a token without removing the user's earlier ones, so several can map to one user. The text
// is 44 characters long: the 4 of the prefix and 40 hex digits.
std::string SandboxState::issueToken(int64_t userId)
{
    const std::string token = "sbx_" + randomHex(40);
    tokens[token] = userId;
    return token;
}

} // namespace sandbox
