#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

using Json = nlohmann::ordered_json;
using SteadyClock = std::chrono::steady_clock;

// The records the platform keeps, each with the JSON form the client reads.

struct SandboxProject
{
    int64_t id = 0;
    std::string code;
    std::string name;
    double price = 0;
    bool sendsSms = true; // false: the SMS never arrives for numbers of this project

    Json toJson() const; // {"id", "code", "name", "price"}
};

struct DictEntry
{
    std::string label;
    std::string value;

    Json toJson() const; // {"label", "value"}
};

// A number the platform can hand out.
struct PoolNumber
{
    std::string number;
    std::string origin;       // province value
    std::string operatorCode; // operator value
};

// One number rented by one user for one project, with the SMS once it has arrived.
struct Rental
{
    int64_t userId = 0;
    std::string number;
    std::string projectCode;
    std::string origin;
    std::string operatorCode;
    SteadyClock::time_point rentedAt;
    std::optional<SteadyClock::time_point> firstQueryAt;
    bool released = false;
    int64_t costId = 0;
    // The SMS, once it has arrived.
    std::optional<int64_t> smsId;
    std::string code;
    std::string content;
    std::string receiveTime;

    Json phoneJson() const; // {"number", "origin", "operator"}
    Json codeJson() const;  // {"id", "content", "code", "receiveTime"}
};

// An exclusive connection code offered by the platform.
struct ConnectionOffer
{
    int64_t id = 0;
    std::string code;
    std::string projectCode;
    std::string projectName;
    double price = 0;
    std::string operators;
    std::string origins;
    std::string segment; // number prefixes, separated by commas
    std::string segmentType;
    std::string contract;
    int64_t status = 1;
    int64_t type = 1; // 1 public, 2 private
    std::string cardStatus;
    std::optional<std::string> lastUsedTime;
    std::string createdAt;
    std::string updatedAt;
    int64_t createBy = 1;
    int64_t updateBy = 1;

    Json toJson(bool joined) const; // the nineteen members of a connection code
    std::vector<std::string> segmentPrefixes() const;
};

// A connection code joined by a user.
struct JoinedConnection
{
    int64_t userId = 0;
    std::string connectionCode;
    int64_t status = 1; // 1 running, 2 paused
    std::string createdAt;
    std::string updatedAt;

    Json toJson(const ConnectionOffer &offer) const; // the thirteen members of a joined connection
};

// One entry of the cost list: a recharge (type 1) or a rented number (type 2).
struct CostRecord
{
    int64_t id = 0;
    std::string orderId;
    int64_t userId = 0;
    double amount = 0;
    int64_t type = 1;
    std::string source;
    std::string content;
    int64_t status = 0; // recharges: 3 pending, 4 done, 5 failed, 6 timed out
    std::optional<std::string> deductionTime;
    std::string projectCode;
    std::string phoneNumber;
    std::optional<std::string> lockTime;
    int64_t endType = 0;
    int64_t sessionStatus = 0;
    std::string sessionContent;
    std::string code;

    Json toJson() const; // the sixteen members of a record
};

struct RefundApplication
{
    int64_t userId = 0;
    int64_t sessionId = 0;
    std::string voucher;
    std::vector<std::string> files;
};

// Local date and time as "YYYY-MM-DD HH:MM:SS".
std::string dateTimeText(std::chrono::system_clock::time_point when);
std::string nowText();

} // namespace sandbox
