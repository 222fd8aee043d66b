#pragma once

#include "models/json.h"

#include <QString>

#include <optional>

// The answer of an image upload: where the platform stored the image.
struct UploadedFileData
{
    // "path" of the answer's data when it is a text; nothing when absent (or of another type).
    std::optional<QString> path;

    // data: the answer's "data" member.
    static UploadedFileData fromData(const Json &data);
};

// The answer of a refund application: its voucher number.
struct RefundData
{
    // The text form of the answer's "data" (texts bare, numbers as written); nothing when absent
    // or null.
    std::optional<QString> voucher;

    // answer: the whole decoded answer.
    static RefundData fromAnswer(const Json &answer);
};
