#pragma once

#include "models/json.h"
#include "models/json_reader.h"

#include <cstdint>
#include <string>
#include <vector>

// One page of a paged list as the platform sends it: the page's records, how many records there
// are over all pages, and the page's number and size. T is a record with a fromJson.
template <typename T> struct Page
{
    static constexpr std::int64_t kMaxCount = 1000000000;

    std::vector<T> list;
    // Records over all pages.
    std::int64_t count = 0;
    // As the answer gives them; 1 and 10 when it does not.
    std::int64_t pageIndex = 1;
    std::int64_t pageSize = 10;

    // Strict: an absent or null member takes its default; "list" must be an array whose every
    // element is an object, read by T::fromJson; "count", "pageIndex" and "pageSize" must be
    // integers, "count" from 0 to kMaxCount. Anything else (json not an object included) throws
    // JsonReadError.
    static Page fromJson(const Json &json)
    {
        const Json &object = JsonReader::object(json, "page");
        Page page;
        if (const Json *list = JsonReader::optionalArray(object, "list")) {
            page.list.reserve(list->size());
            for (std::size_t i = 0; i < list->size(); ++i) {
                const std::string what = "list[" + std::to_string(i) + "]";
                page.list.push_back(T::fromJson(JsonReader::object((*list)[i], what.c_str())));
            }
        }
        page.count = JsonReader::integer(object, "count");
        // No list holds more; a larger (or negative) count is a broken answer, and page
        // arithmetic on it would overflow.
        if (page.count < 0 || page.count > kMaxCount)
            throw JsonReadError("count", "0到1000000000之间的整数", object.at("count"));
        page.pageIndex = JsonReader::integer(object, "pageIndex", 1);
        page.pageSize = JsonReader::integer(object, "pageSize", 10);
        return page;
    }
};
