#include "routes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace sandbox {

namespace {

std::string money(double amount)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

std::string digitsOf(const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    return digits;
}

CostRecord *rechargeByOrder(SandboxState &state, const std::string &orderId)
{
    for (CostRecord &record : state.costs)
        if (record.type == 1 && record.orderId == orderId)
            return &record;
    return nullptr;
}

const char *statusText(int64_t status)
{
    switch (status) {
    case 3:
        return "未完成充值";
    case 4:
        return "已完成充值";
    case 5:
        return "充值失败";
    case 6:
        return "订单超时";
    default:
        return "未知状态";
    }
}

void createOrder(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const std::optional<Json> body = objectBody(req, res);
    if (!body)
        return;
    const auto amountMember = body->find("amount");
    if (amountMember == body->end() || !amountMember->is_number()) {
        sendEnvelope(res, 400, "参数错误：amount 必须是数字");
        return;
    }
    const double amount = std::round(amountMember->get<double>() * 100) / 100;
    if (!(amount >= 10 && amount <= 10000)) {
        sendEnvelope(res, 500, "充值金额必须在10到10000之间");
        return;
    }
    CostRecord record;
    record.id = state.nextCostId++;
    record.orderId = "PAY" + digitsOf(nowText()) + state.randomDigits(4);
    record.userId = user->userId;
    record.amount = amount;
    record.type = 1;
    record.source = "USDT-TRC20";
    record.content = "账户充值";
    record.status = 3;
    state.costs.insert(state.costs.begin(), record);

    Json order = Json::object();
    order["orderId"] = record.orderId;
    order["payUrl"] = publicBaseUrl(req, state) + "/pay/" + record.orderId;
    sendOk(res, order, "订单创建成功");
}

// The user's cost list, newest first; "type" 1 keeps the recharges, 2 the rented numbers.
void listCosts(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const PageRequest page = pageRequest(req, 20);
    const int type = queryInt(req, "type", 0);
    Json all = Json::array();
    for (const CostRecord &record : state.costs)
        if (record.userId == user->userId && (type == 0 || record.type == type))
            all.push_back(record.toJson());
    sendOk(res, positionedPageOf(all, page.pageIndex, page.pageSize), "查询成功");
}

void sendPayPage(httplib::Response &res, const CostRecord &record)
{
    std::string html = "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<title>Velmora 支付 - " +
                       record.orderId +
                       "</title></head>"
                       "<body style=\"font-family:sans-serif;max-width:480px;margin:40px auto;line-height:1.6\">"
                       "<h1>USDT 支付（沙盒）</h1>"
                       "<p>订单号：" +
                       record.orderId +
                       "</p>"
                       "<p>充值金额：¥" +
                       money(record.amount) +
                       "</p>"
                       "<p>应转账：" +
                       money(record.amount) +
                       " USDT（沙盒不会真实扣款）</p>"
                       "<p>状态：" +
                       statusText(record.status) + "</p>";
    if (record.status == 3)
        html += "<form method=\"post\" action=\"/pay/" + record.orderId +
                "/confirm\">"
                "<input type=\"hidden\" name=\"pay\" value=\"1\"><button type=\"submit\">模拟支付完成</button></form>";
    html += "</body></html>";
    res.set_content(html, "text/html; charset=utf-8");
}

void sendMissingOrder(httplib::Response &res)
{
    res.status = 404;
    res.set_content("<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>订单不存在</title>"
                    "</head><body><p>订单不存在</p></body></html>",
                    "text/html; charset=utf-8");
}

} // namespace

void registerRechargeRoutes(Routes &routes)
{
    routes.post("/api/v1/order/pay", createOrder);
    routes.get("/api/v1/cost", listCosts);

    // The payment page that the client opens in the browser; no token, like a real payment page.
    routes.get(R"(/pay/([A-Za-z0-9]+))", [](const httplib::Request &req, httplib::Response &res, SandboxState &state) {
        if (const CostRecord *record = rechargeByOrder(state, req.matches[1]))
            sendPayPage(res, *record);
        else
            sendMissingOrder(res);
    });
    // Pretends the transfer arrived: the order is done and the balance grows.
    routes.post(R"(/pay/([A-Za-z0-9]+)/confirm)",
                [](const httplib::Request &req, httplib::Response &res, SandboxState &state) {
                    CostRecord *record = rechargeByOrder(state, req.matches[1]);
                    if (!record) {
                        sendMissingOrder(res);
                        return;
                    }
                    if (record->status == 3) {
                        record->status = 4;
                        record->deductionTime = nowText();
                        if (SandboxUser *user = state.userById(record->userId))
                            user->balance += record->amount;
                    }
                    sendPayPage(res, *record);
                });
}

} // namespace sandbox
