/*
 * Reads the updater's report, accepting it only when every text is there.
 */
#include "models/failed_update.h"

#include "models/json_reader.h"

namespace {

QString requiredText(const Json &object, const char *member)
{
    // Absent and null both arrive here as nothing; a text of blanks alone still passes.
    const std::optional<QString> text = JsonReader::optionalText(object, member);
    // The error carries the refused value; at() would throw its own exception for an absent
    // member, so null stands in for it.
    if (!text || text->isEmpty())
        throw JsonReadError(member, "非空文本", object.contains(member) ? object.at(member) : Json());
    return *text;
}

} // namespace

FailedUpdate FailedUpdate::fromReport(const Json &report)
{
    const Json &object = JsonReader::object(report, "report");
    FailedUpdate failed;
    failed.reason = requiredText(object, "reason");
    failed.installDirectory = requiredText(object, "installDir");
    failed.logPath = requiredText(object, "logPath");
    return failed;
}
