#pragma once

#include "sandbox_records.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace sandbox {

using Json = nlohmann::ordered_json;

// An update package the sandbox serves in place of its placeholder: the archive and its SHA-256.
struct UpdatePackage
{
    std::string archive;
    std::string sha256; // 64 lowercase hex digits

    static std::shared_ptr<const UpdatePackage> fromArchive(std::string archive);
};

struct SeedOptions
{
    std::string demoAccount = "demo";
    std::string demoPassword = "demo123";
    std::string vipAccount = "vipdemo";
    std::string vipPassword = "vip12345";
    std::chrono::milliseconds smsDelay{5000};
    // Projects whose numbers the platform refuses to release or blacklist (as while it maintains
    // them), to try how the client keeps such numbers.
    std::set<std::string> refusedReleaseProjects;
    // The first this many release requests answer HTTP 500 and release nothing (as when the
    // platform fails), to try how the client keeps numbers whose release failed.
    int failedReleases = 0;
    std::string latestVersion = "1.0.3";
    // Served as the latest version's package, and announced with its "sha256" and "signature"; none:
    // the placeholder.
    std::shared_ptr<const UpdatePackage> updatePackage;
    // Every captcha's answer, for a driver that cannot read the image (tests of the installed
    // client); empty: four random digits each time.
    std::string captchaAnswer;
};

struct SandboxUser
{
    int64_t userId = 0;
    std::string userName;
    std::string nickName;
    std::string password;
    std::string roleKey;
    int64_t roleId = 0;
    double balance = 0;
    int64_t maxLockNumber = 0;
    double referralAmount = 0;
    std::string referralCode;

    Json profileJson() const;
};

struct Captcha
{
    std::string answer;
};

// The platform's data, in memory, seeded at start. Every access happens with the server's lock held.
struct SandboxState
{
    explicit SandboxState(SeedOptions options = {});

    SeedOptions seed;
    // Every time the state reads or writes (rentals, SMS arrival, dates of records) comes from here.
    SandboxClock clock;
    std::mt19937 random;
    std::vector<SandboxUser> users;
    std::map<std::string, int64_t> tokens;   // token -> userId
    std::map<std::string, Captcha> captchas; // id -> captcha, each used once
    // When set, the next captcha gets this answer (tests that must type it).
    std::optional<std::string> nextCaptchaAnswer;

    // Scheme, host and port of the addresses the sandbox hands out (payment pages, update
    // packages): its configured address, never one taken from a request.
    std::string publicUrl;

    std::vector<SandboxProject> projects;
    std::vector<DictEntry> provinces; // dictionary "busi_province"
    std::vector<DictEntry> operators; // dictionary "busi_operator"
    std::vector<PoolNumber> numberPool;
    std::vector<Rental> rentals;
    std::set<std::tuple<int64_t, std::string, std::string>> blacklist; // (userId, projectCode, number)
    // The SMS of a number arrives this long after the first code query for it (never on that query).
    std::chrono::milliseconds smsDelay{5000};
    // A rented number is the user's for this long unless released earlier.
    std::chrono::seconds rentalLifetime{600};
    // Release requests still to be answered with HTTP 500 (from seed.failedReleases); blacklist
    // requests neither fail nor count.
    int releasesToFail = 0;

    std::vector<ConnectionOffer> connections;
    std::vector<JoinedConnection> joined; // newest first
    std::vector<CostRecord> costs;        // newest first
    std::vector<RefundApplication> refunds;
    std::set<std::string> uploads; // stored paths of uploaded images

    // The newest client version; the check announces an update to any older one.
    std::string latestVersion = "1.0.3";
    // Where the update package lies; empty means the package on the sandbox itself.
    std::string downloadUrl;
    // Base64 of the signature announced with seed.updatePackage; empty: none. The server's, from
    // its options.
    std::string updatePackageSignature;
    // Set by the server's sending thread once seed.updatePackage has gone out whole. The package
    // holds the very build that asked for it, so from then on the sandbox answers as for a client
    // that has installed it: up to date.
    std::shared_ptr<std::atomic<bool>> updatePackageServed = std::make_shared<std::atomic<bool>>(false);

    int64_t nextSmsId = 880101;
    int64_t nextCostId = 50001;
    int64_t nextVoucher = 1;

    // The clock's calendar time as "YYYY-MM-DD HH:MM:SS".
    std::string nowText() const;

    SandboxUser *userById(int64_t userId);
    SandboxUser *userByName(const std::string &userName);
    std::string issueToken(int64_t userId);
    std::string randomHex(int length);
    std::string randomDigits(int length);

    SandboxProject *projectByCode(const std::string &code);
    ConnectionOffer *connectionByCode(const std::string &code);
    JoinedConnection *joinedConnection(int64_t userId, const std::string &code);
    // Not released and not past its lifetime.
    bool isActive(const Rental &rental, SteadyClock::time_point now) const;
    int activeRentalCount(int64_t userId, SteadyClock::time_point now) const;
};

// Projects, dictionaries, the number pool, connection codes, costs and refunds of a fresh platform.
void seedCatalogue(SandboxState &state);

} // namespace sandbox
