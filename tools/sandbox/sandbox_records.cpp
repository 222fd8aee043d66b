/*
 * Writes the records as the JSON the client reads, and times as text. The JSON type keeps
 * insertion order, so members go out in the order they are assigned here. Status values are
 * written as their numbers through valueOf, and empty optionals as null.
 */
#include "sandbox_records.h"

#include <QDateTime>

#include <chrono>
#include <sstream>

namespace sandbox {

namespace {

// A default Json is null, which keeps a missing value distinct from an empty text.
Json textOrNull(const std::optional<std::string> &value)
{
    return value ? Json(*value) : Json();
}

} // namespace

// sendsSms is not written, so a client cannot tell from this answer that a project's SMS will
// never arrive.
Json SandboxProject::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["code"] = code;
    json["name"] = name;
    json["price"] = price;
    return json;
}

Json DictEntry::toJson() const
{
    Json json = Json::object();
    json["label"] = label;
    json["value"] = value;
    return json;
}

Json Rental::phoneJson() const
{
    Json json = Json::object();
    json["number"] = number;
    json["origin"] = origin;
    json["operator"] = operatorCode;
    return json;
}

Json Rental::codeJson() const
{
    Json json = Json::object();
    // Until the SMS arrives the id is null, while content, code and time are empty texts rather
    // than null.
    json["id"] = smsId ? Json(*smsId) : Json();
    json["content"] = content;
    json["code"] = code;
    json["receiveTime"] = receiveTime;
    return json;
}

// Whether the offer is joined depends on the user asking, so the caller works it out and passes it
// in.
Json ConnectionOffer::toJson(bool joined) const
{
    Json json = Json::object();
    json["id"] = id;
    json["code"] = code;
    json["projectCode"] = projectCode;
    json["price"] = price;
    json["operators"] = operators;
    json["origins"] = origins;
    json["segment"] = segment;
    json["segmentType"] = segmentType;
    json["contract"] = contract;
    json["status"] = valueOf(status);
    json["type"] = valueOf(type);
    json["cardStatus"] = cardStatus;
    json["lastUsedTime"] = textOrNull(lastUsedTime);
    json["createdAt"] = createdAt;
    json["updatedAt"] = updatedAt;
    json["createBy"] = createBy;
    json["updateBy"] = updateBy;
    json["projectName"] = projectName;
    json["joined"] = joined;
    return json;
}

// Empty pieces are dropped: "138,,150" gives two prefixes and an empty segment none. Spaces are
// not trimmed.
std::vector<std::string> ConnectionOffer::segmentPrefixes() const
{
    std::vector<std::string> prefixes;
    std::stringstream stream(segment);
    std::string prefix;
    while (std::getline(stream, prefix, ','))
        if (!prefix.empty())
            prefixes.push_back(prefix);
    return prefixes;
}

// Expects the offer whose code is connectionCode. Price, operators and the like are read from it
// at each call, so a changed offer shows in the joined connection at once.
Json JoinedConnection::toJson(const ConnectionOffer &offer) const
{
    Json json = Json::object();
    json["projectCode"] = offer.projectCode;
    json["projectName"] = offer.projectName;
    json["userId"] = userId;
    json["connectionCode"] = connectionCode;
    json["status"] = valueOf(status);
    json["createdAt"] = createdAt;
    json["updatedAt"] = updatedAt;
    json["price"] = offer.price;
    json["operators"] = offer.operators;
    json["origins"] = offer.origins;
    json["segment"] = offer.segment;
    json["segmentType"] = offer.segmentType;
    json["contract"] = offer.contract;
    return json;
}

// A recharge carries the rental members too, at their defaults: empty texts, a null lockTime, and
// 0 for endType and sessionStatus.
Json CostRecord::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["orderId"] = orderId;
    json["userId"] = userId;
    json["amount"] = amount;
    json["type"] = valueOf(type);
    json["source"] = source;
    json["content"] = content;
    json["status"] = valueOf(status);
    json["deductionTime"] = textOrNull(deductionTime);
    json["projectCode"] = projectCode;
    json["phoneNumber"] = phoneNumber;
    json["lockTime"] = textOrNull(lockTime);
    json["endType"] = valueOf(endType);
    json["sessionStatus"] = valueOf(sessionStatus);
    json["sessionContent"] = sessionContent;
    json["code"] = code;
    return json;
}

std::string dateTimeText(WallClock::time_point when)
{
    // Local time as Qt reads the system's zone, the same on every platform.
    const qint64 milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // The pattern has no milliseconds, so 15:20:41.900 is written as 15:20:41.
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

} // namespace sandbox
