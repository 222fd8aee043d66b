#pragma once

#include "request_body.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace sandbox {

using Json = nlohmann::ordered_json;

struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string target; // path with query string, as sent
    std::multimap<std::string, std::string> headers;
    std::map<std::string, std::string> query;
    std::string body;            // the body, cut at the log's body limit (empty for a multipart form)
    std::vector<FormPart> parts; // the parts of a multipart form, their contents sharing that limit
    size_t bodySize = 0;         // bytes the client sent
    bool bodyCut = false;        // body or parts hold less than was sent
    bool refused = false;        // its body was too large or unreadable: no route answered it

    std::string header(const std::string &name) const;
    Json json() const; // the body decoded (null when it is no JSON, too deep, or cut)
};

// The most recent requests, oldest first: at most a fixed number of them, each with at most a
// fixed number of body bytes, so that a long run or a huge upload cannot grow the sandbox.
// Not thread-safe: the server guards it.
class RequestLog
{
public:
    RequestLog(size_t capacity, size_t bodyLimit);

    void add(const httplib::Request &req, const RequestBody &body);
    std::vector<RecordedRequest> all() const;
    void clear() { _entries.clear(); }

    size_t capacity() const { return _capacity; }
    size_t bodyLimit() const { return _bodyLimit; }

private:
    size_t _capacity;
    size_t _bodyLimit;
    std::deque<RecordedRequest> _entries;
};

} // namespace sandbox
