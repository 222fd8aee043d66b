#pragma once

#include "sandbox_clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sandbox {

using Json = nlohmann::ordered_json;

// The status values of the records, as the platform writes them.

// "type" of a cost record.
enum class CostType : int64_t { Recharge = 1, NumberRental = 2 };
// "status" of a cost record: a rented number is charged at once; a recharge order is pending until
// it reaches one of its ends.
enum class CostStatus : int64_t {
    Charged = 1,
    RechargePending = 3,
    RechargeDone = 4,
    RechargeFailed = 5,
    RechargeTimedOut = 6,
};
// "sessionStatus" of a rented number's cost record.
enum class SessionStatus : int64_t { Waiting = 0, CodeReceived = 1 };
// "endType" of a rented number's cost record.
enum class SessionEnd : int64_t { Open = 0, Ended = 1 };
// "status" of a connection code on offer.
enum class OfferStatus : int64_t { Listed = 1 };
// "type" of a connection code on offer.
enum class OfferType : int64_t { Public = 1, Private = 2 };
// "status" of a joined connection, and the "action" that sets it.
enum class JoinStatus : int64_t { Running = 1, Paused = 2 };

// The number a status value is written as.
template <typename Status> constexpr std::underlying_type_t<Status> valueOf(Status status)
{
    return static_cast<std::underlying_type_t<Status>>(status);
}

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
    OfferStatus status = OfferStatus::Listed;
    OfferType type = OfferType::Public;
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
    JoinStatus status = JoinStatus::Running;
    std::string createdAt;
    std::string updatedAt;

    Json toJson(const ConnectionOffer &offer) const; // the thirteen members of a joined connection
};

// One entry of the cost list: a recharge or a rented number.
struct CostRecord
{
    int64_t id = 0;
    std::string orderId;
    int64_t userId = 0;
    double amount = 0;
    CostType type = CostType::Recharge;
    std::string source;
    std::string content;
    CostStatus status = CostStatus::RechargePending;
    std::optional<std::string> deductionTime;
    std::string projectCode;
    std::string phoneNumber;
    std::optional<std::string> lockTime;
    SessionEnd endType = SessionEnd::Open;
    SessionStatus sessionStatus = SessionStatus::Waiting;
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
std::string dateTimeText(WallClock::time_point when);

} // namespace sandbox
