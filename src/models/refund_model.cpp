#include "models/refund_model.h"

UploadedFileData UploadedFileData::fromData(const Json &data)
{
    // The path is all the client needs; anything else in the answer is ignored, and an answer
    // without a usable path is still a completed upload.
    UploadedFileData uploaded;
    if (!data.is_object())
        return uploaded;
    const auto path = data.find("path");
    if (path != data.end() && path->is_string())
        uploaded.path = QString::fromStdString(path->get<std::string>());
    return uploaded;
}

RefundData RefundData::fromAnswer(const Json &answer)
{
    // The platform has sent the voucher both as a text and as a number; both are shown as written.
    RefundData refund;
    refund.voucher = memberText(answer, "data");
    return refund;
}
