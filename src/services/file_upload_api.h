#pragma once

#include "models/refund_model.h"
#include "services/api_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Uploads of image files (refund evidence).
class FileUploadApi
{
public:
    // Sends filePath as a multipart form to /api/v1/public/uploadFile: fields "type" = "1" and
    // "since" = "1", and the part "file" carrying the file's own name and its bytes, streamed from
    // disk. Goes through the shared connection client (same certificate checks, plain http only on
    // loopback, no token after a redirect to another origin). Never throws.
    // success: HTTP 200 and "code" 200; message: "msg" or "上传完成"; otherwise "上传失败: HTTP " +
    // status, or "上传异常: " + the error for a failed connection or an undecodable answer.
    // record: present when the answer has "data" (not null).
    static QCoro::Task<ApiResult<UploadedFileData>> uploadFile(QString filePath, QString token) noexcept;
};
