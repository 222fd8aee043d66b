/*
 * Handles recharges from order to credit and lists a user's costs. Creating an order adds a
 * pending cost record and returns the address of its payment page; confirming on that page marks
 * the record done and adds its amount to the balance. The page routes take no token, so they find
 * the record, and through it the user, by the order id in the path alone. Recharges and number
 * rentals share one list of costs and one id counter.
 */
#include "routes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace sandbox {

namespace {

// Always gives two decimals, so 12.5 becomes "12.50"; snprintf cuts off what would not fit the
// buffer.
std::string money(double amount)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

// Strips the separators from a time text, so "12:30" becomes "1230". The cast is needed because
// isdigit is undefined for negative char values.
std::string digitsOf(const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    return digits;
}

// Skips records of other types, so a rental's charge cannot be opened or confirmed as an order.
// The pointer leads into state.costs, and the confirm route changes the record through it.
CostRecord *rechargeByOrder(SandboxState &state, const std::string &orderId)
{
    for (CostRecord &record : state.costs)
        if (record.type == CostType::Recharge && record.orderId == orderId)
            return &record;
    return nullptr;
}

const char *statusText(CostStatus status)
{
    switch (status) {
    case CostStatus::RechargePending:
        return "未完成充值";
    case CostStatus::RechargeDone:
        return "已完成充值";
    case CostStatus::RechargeFailed:
        return "充值失败";
    case CostStatus::RechargeTimedOut:
        return "订单超时";
    // Also catches the states that belong to other costs, such as Charged.
    default:
        return "未知状态";
    }
}

void createOrder(Call &call)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const auto amountMember = call.json.find("amount");
    if (amountMember == call.json.end() || !amountMember->is_number()) {
        sendEnvelope(res, 400, "参数错误：amount 必须是数字");
        return;
    }
    // Rounds to cents before the range check, so the checked amount is the stored one: 9.996
    // becomes 10.00 and is accepted, 9.994 becomes 9.99 and is refused.
    const double amount = std::round(amountMember->get<double>() * 100) / 100;
    // Written as a negated range so that NaN, for which each comparison is false, is refused as
    // well.
    if (!(amount >= 10 && amount <= 10000)) {
        sendEnvelope(res, 500, "充值金额必须在10到10000之间");
        return;
    }
    CostRecord record;
    record.id = state.nextCostId++;
    // The id must consist of letters and digits only, because the page routes match it with
    // [A-Za-z0-9]+. That is why the separators of the time are removed.
    record.orderId = "PAY" + digitsOf(state.nowText()) + state.randomDigits(4);
    record.userId = call.user->userId;
    record.amount = amount;
    record.type = CostType::Recharge;
    record.source = "USDT-TRC20";
    record.content = "账户充值";
    // The balance does not change yet; the confirm route adds the amount.
    record.status = CostStatus::RechargePending;
    state.costs.insert(state.costs.begin(), record);

    Json order = Json::object();
    order["orderId"] = record.orderId;
    order["payUrl"] = state.publicUrl + "/pay/" + record.orderId;
    sendOk(res, order, "订单创建成功");
}

// The user's cost list, newest first; "type" keeps the recharges or the rented numbers only.
void listCosts(Call &call)
{
    const PageRequest page = pageRequest(call.req, 20);
    // 0 stands for no filter and is also the fallback.
    const int type = queryInt(call.req, "type", 0);
    Json all = Json::array();
    for (const CostRecord &record : call.state.costs)
        if (record.userId == call.user->userId && (type == 0 || valueOf(record.type) == type))
            all.push_back(record.toJson());
    sendOk(call.res, positionedPageOf(all, page.pageIndex, page.pageSize), "查询成功");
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
    // Only a pending order gets the button, so the page sent back after confirming shows the new
    // state without it.
    if (record.status == CostStatus::RechargePending)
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
    routes.post("/api/v1/order/pay", {.token = true, .jsonObject = true}, createOrder);
    routes.get("/api/v1/cost", {.token = true}, listCosts);

    // The payment page that the client opens in the browser; no token, like a real payment page.
    routes.get(R"(/pay/([A-Za-z0-9]+))", {}, [](Call &call) {
        // matches[1] is the order id captured by the parentheses in the path pattern.
        if (const CostRecord *record = rechargeByOrder(call.state, call.req.matches[1]))
            sendPayPage(call.res, *record);
        else
            sendMissingOrder(call.res);
    });
    // Pretends the transfer arrived: the order is done and the balance grows.
    routes.post(R"(/pay/([A-Za-z0-9]+)/confirm)", {}, [](Call &call) {
        SandboxState &state = call.state;
        CostRecord *record = rechargeByOrder(state, call.req.matches[1]);
        if (!record) {
            sendMissingOrder(call.res);
            return;
        }
        // Makes a repeated confirmation harmless: with a balance of 5 and an order of 20, the
        // first post gives 25, and a second one finds the order done and only shows the page.
        if (record->status == CostStatus::RechargePending) {
            record->status = CostStatus::RechargeDone;
            record->deductionTime = state.nowText();
            // The user comes from the record, since call.user is null on a route without a token.
            // If the user is not found, the order is still marked done.
            if (SandboxUser *user = state.userById(record->userId))
                user->balance += record->amount;
        }
        sendPayPage(call.res, *record);
    });
}

} // namespace sandbox
