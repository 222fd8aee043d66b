/*
 * Reads an announced update from the version data; hasUpdate is set without looking at any member,
 * so callers decide beforehand that an update exists.
 */
#include "models/update_info.h"

#include "models/json_reader.h"

UpdateInfo UpdateInfo::fromVersionData(const Json &data)
{
    const Json &object = JsonReader::object(data, "data");
    UpdateInfo info;
    info.hasUpdate = true;
    info.version = JsonReader::text(object, "version", QStringLiteral("unknown"));
    info.download = JsonReader::text(object, "download");
    info.sha256 = JsonReader::optionalText(object, "sha256");
    info.signature = JsonReader::optionalText(object, "signature");
    return info;
}
