#pragma once

#include <QString>

#include <optional>

// Server time stamps shown as the lists show them.
namespace DateTimeText {

enum class TimePart { Required, Optional };

// "YYYY-MM-DD HH:MM" in UTC for an ISO 8601 date-time: the date, then "T" or a blank, hour and
// minute, seconds with an optional fraction, and a zone ("Z" or an offset of hours and optional
// minutes; none means UTC). With TimePart::Optional a date alone is midnight. nullopt for any
// other text, an impossible date or an hour, minute or offset out of range.
std::optional<QString> utcMinutes(const QString &text, TimePart time);

} // namespace DateTimeText
