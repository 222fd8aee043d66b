/*
 * Keeps bounded copies of recent requests. add() copies the request's line, headers and query,
 * spends one byte budget on the body text and form parts, and drops the oldest entry when the log
 * is full; all() returns copies that later requests do not change.
 */
#include "request_log.h"

#include "json_decoding.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace sandbox {

namespace {

// Empty parts use up none of the byte budget, so their number needs a bound of its own.
constexpr size_t kMaxRecordedParts = 16;

} // namespace

std::string RecordedRequest::header(const std::string &name) const
{
    // Names match without regard to case, and the first match wins. Sizes are compared first
    // because std::equal reads as many characters of name as headerName has.
    for (const auto &[headerName, value] : headers)
        if (headerName.size() == name.size() &&
            std::equal(headerName.begin(), headerName.end(), name.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    return {};
}

Json RecordedRequest::json() const
{
    // A cut body is not decoded, since its beginning may be valid JSON with another meaning: 123
    // cut to 12.
    return bodyCut ? Json() : decodeJson(body).value_or(Json());
}

RequestLog::RequestLog(size_t capacity, size_t bodyLimit)
    : _capacity(capacity)
    , _bodyLimit(bodyLimit)
{}

void RequestLog::add(const httplib::Request &req, const RequestBody &body)
{
    // With capacity 0 the size check below would pop from an empty deque.
    if (_capacity == 0)
        return;
    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    recorded.target = req.target;
    recorded.headers.insert(req.headers.begin(), req.headers.end());
    // Of a parameter sent several times, the last value stays.
    for (const auto &[name, value] : req.params)
        recorded.query[name] = value;
    recorded.bodySize = body.size;
    recorded.refused = !body.accepted();
    recorded.bodyCut = body.tooLarge;
    // The text and the parts (their names counted too) share one budget.
    size_t room = _bodyLimit;
    const auto keep = [&room, &recorded](const std::string &bytes) {
        // With 10 bytes of room, a name of 4 and a content of 9 are kept as 4 and 6 bytes, and
        // bodyCut is set.
        const size_t kept = std::min(room, bytes.size());
        room -= kept;
        if (kept < bytes.size())
            recorded.bodyCut = true;
        return bytes.substr(0, kept);
    };
    recorded.body = keep(body.text);
    for (const FormPart &part : body.parts) {
        if (room == 0 || recorded.parts.size() == kMaxRecordedParts) {
            recorded.bodyCut = true;
            break;
        }
        FormPart kept;
        kept.name = keep(part.name);
        kept.fileName = keep(part.fileName);
        kept.contentType = keep(part.contentType);
        kept.content = keep(part.content);
        recorded.parts.push_back(std::move(kept));
    }
    if (_entries.size() == _capacity)
        _entries.pop_front();
    _entries.push_back(std::move(recorded));
}

std::vector<RecordedRequest> RequestLog::all() const
{
    return {_entries.begin(), _entries.end()};
}

} // namespace sandbox
