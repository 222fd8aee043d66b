#include "request_body.h"

#include <httplib.h>

#include <cstdlib>

namespace sandbox {

namespace {

// What one part of a form costs beyond its content, so that a form of countless empty parts
// reaches the limit too.
constexpr size_t kPartOverhead = 64;

size_t declaredLength(const httplib::Request &req)
{
    const std::string length = req.get_header_value("Content-Length");
    return length.empty() ? 0 : static_cast<size_t>(std::strtoull(length.c_str(), nullptr, 10));
}

} // namespace

const FormPart *RequestBody::part(const std::string &name) const
{
    for (const FormPart &candidate : parts)
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

RequestBody readBody(const httplib::Request &req, const httplib::Response &res, const httplib::ContentReader &reader,
                     size_t limit)
{
    RequestBody body;
    // Counts n more bytes; true while the body is within the limit and they may be kept.
    const auto within = [&body, limit](size_t n) {
        body.size += n;
        if (body.size > limit)
            body.tooLarge = true;
        return !body.tooLarge;
    };
    bool read = false;
    if (req.is_multipart_form_data()) {
        read = reader(
            [&](const httplib::MultipartFormData &header) {
                if (within(kPartOverhead + header.name.size() + header.filename.size() + header.content_type.size()))
                    body.parts.push_back({header.name, header.filename, header.content_type, {}});
                return true;
            },
            [&](const char *data, size_t length) {
                if (within(length) && !body.parts.empty())
                    body.parts.back().content.append(data, length);
                return true;
            });
    } else {
        read = reader([&](const char *data, size_t length) {
            if (within(length))
                body.text.append(data, length);
            return true;
        });
    }
    if (!read && res.status == 413) {
        // The declared length is beyond what the server reads at all: skipped unread.
        body.tooLarge = true;
        body.size = declaredLength(req);
    } else if (!read && !body.tooLarge) {
        body.unreadable = true;
    }
    return body;
}

} // namespace sandbox
