#include "routes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sandbox {

namespace {

// 5,242,880 bytes. An image of exactly this size still passes, as upload refuses only larger ones.
// This limits the image alone; the request body around it has its own limit, given where the route
// is registered.
constexpr size_t kMaxImageBytes = 5 * 1024 * 1024;

// The last component of a file name, with everything but letters, digits, dot, dash and underscore
// replaced, so that the stored path stays a plain path.
std::string safeFileName(const std::string &fileName)
{
    // Both kinds of slash separate, so "C:\pics\my id.png" ends up as "my_id.png". A name without
    // a slash is used whole.
    const auto slash = fileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    return name;
}

// Whether content starts like a JPEG or PNG image. The name's extension says nothing about the
// bytes, and the platform keeps only real images as evidence.
bool isImage(const std::string &content)
{
    static const std::string jpeg("\xFF\xD8\xFF", 3);
    static const std::string png("\x89PNG\r\n\x1A\n", 8);
    // Content shorter than a signature, even empty, compares unequal instead of failing, because
    // compare clips the length to what is there.
    return content.compare(0, jpeg.size(), jpeg) == 0 || content.compare(0, png.size(), png) == 0;
}

std::string extensionOf(const std::string &fileName)
{
    const auto dot = fileName.find_last_of('.');
    return dot == std::string::npos ? std::string() : asciiLower(fileName.substr(dot + 1));
}

void upload(Call &call)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const FormPart *file = call.body.part("file");
    if (!file) {
        sendEnvelope(res, 400, "请选择要上传的文件");
        return;
    }
    const std::string extension = extensionOf(file->fileName);
    if (extension != "jpg" && extension != "jpeg" && extension != "png") {
        sendEnvelope(res, 500, "仅支持JPG、PNG格式的图片");
        return;
    }
    if (file->content.size() > kMaxImageBytes) {
        sendEnvelope(res, 500, "文件大小不能超过5MB");
        return;
    }
    if (!isImage(file->content)) {
        sendEnvelope(res, 500, "文件内容不是JPG或PNG图片");
        return;
    }
    std::string day = state.nowText().substr(0, 10);
    std::replace(day.begin(), day.end(), '-', '/');
    // The random part keeps two uploads of the same name on the same day apart; otherwise the set
    // would hold one path for both.
    const std::string path = "/profile/upload/" + day + "/" + state.randomHex(16) + "_" + safeFileName(file->fileName);
    state.uploads.insert(path);
    Json data = Json::object();
    data["path"] = path;
    sendOk(res, data, "上传成功");
}

void applyRefund(Call &call)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const SandboxUser *user = call.user;
    const Json &body = call.json;
    const auto sessionId = body.find("sessionId");
    if (sessionId == body.end() || !sessionId->is_number_integer()) {
        sendEnvelope(res, 400, "参数错误：sessionId 必须是整数");
        return;
    }
    const int64_t id = sessionId->get<int64_t>();
    // smsId stays empty until the SMS has arrived, and an empty optional equals no number, so a
    // rental still waiting for its code is refused just like one of another user.
    const bool received = std::any_of(state.rentals.begin(), state.rentals.end(), [&](const Rental &rental) {
        return rental.userId == user->userId && rental.smsId == id;
    });
    if (!received) {
        sendEnvelope(res, 500, "验证码记录不存在");
        return;
    }
    const bool applied = std::any_of(state.refunds.begin(), state.refunds.end(), [&](const RefundApplication &refund) {
        return refund.userId == user->userId && refund.sessionId == id;
    });
    if (applied) {
        sendEnvelope(res, 500, "该验证码已申请退款，不可重复申请");
        return;
    }
    const auto files = textList(body, "files");
    if (!files) {
        sendEnvelope(res, 500, "请上传退款凭证");
        return;
    }
    // All paths are checked before anything is recorded, so a single unknown file refuses the
    // whole application.
    for (const std::string &file : *files) {
        if (!state.uploads.count(file)) {
            sendEnvelope(res, 500, "凭证文件不存在: " + file);
            return;
        }
    }
    std::string day = state.nowText().substr(0, 10);
    day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
    char serial[16];
    // The serial has at least six digits, so counter 1 on 2024-12-14 gives "RF20241214000001". The
    // counter moves on only here, after the checks, so refused applications use up no number.
    std::snprintf(serial, sizeof serial, "%06lld", static_cast<long long>(state.nextVoucher++));
    RefundApplication refund{user->userId, id, "RF" + day + serial, *files};
    state.refunds.push_back(refund);
    sendOk(res, refund.voucher, "退款申请已提交");
}

} // namespace

void registerRefundRoutes(Routes &routes)
{
    routes.post("/api/v1/public/uploadFile", {.token = true, .bodyLimit = kMaxUploadBodyBytes}, upload);
    routes.post("/api/v1/balance/refund", {.token = true, .jsonObject = true}, applyRefund);
}

} // namespace sandbox
