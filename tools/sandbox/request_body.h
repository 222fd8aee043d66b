#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace httplib {
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace sandbox {

// One part of a multipart form.
struct FormPart
{
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

// A request body as far as the sandbox keeps it: never more than the route's limit.
struct RequestBody
{
    std::string text;            // the bytes of a body that is not a multipart form
    std::vector<FormPart> parts; // the parts of a multipart form
    size_t size = 0;             // bytes sent (as declared, when the server refused to read them)
    bool tooLarge = false;       // over the route's limit: read to its end, but not kept beyond it
    bool unreadable = false;     // broken off or malformed (a form without a valid boundary, say)

    // The first part of that name, or null.
    const FormPart *part(const std::string &name) const;
    // Neither too large nor unreadable: the route may answer it.
    bool accepted() const { return !tooLarge && !unreadable; }
};

// Reads the body of req through reader, keeping at most limit bytes. A body over the limit is
// still read to its end (and dropped), so that the connection stays usable and the client gets the
// refusal; one whose declared length is beyond what the server reads at all was already skipped.
RequestBody readBody(const httplib::Request &req, const httplib::Response &res, const httplib::ContentReader &reader,
                     size_t limit);

} // namespace sandbox
