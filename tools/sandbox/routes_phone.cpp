#include "routes.h"

#include <algorithm>
#include <sstream>

namespace sandbox {

namespace {

// Splits at commas, trims spaces and drops items with nothing left: " 138, ,139" gives "138" and
// "139".
std::vector<std::string> splitNumbers(const std::string &text)
{
    std::vector<std::string> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        const auto first = item.find_first_not_of(' ');
        const auto last = item.find_last_not_of(' ');
        if (first != std::string::npos)
            numbers.push_back(item.substr(first, last - first + 1));
    }
    return numbers;
}

// rfind with position 0 can match only at the start, so it tests for a prefix without scanning the
// rest of the number. An empty list of prefixes matches nothing.
bool startsWithAny(const std::string &number, const std::vector<std::string> &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&number](const std::string &prefix) { return number.rfind(prefix, 0) == 0; });
}

// The newest rental of this number for this project by this user.
Rental *latestRental(SandboxState &state, int64_t userId, const std::string &number, const std::string &projectCode)
{
    // Walks backwards because search appends new rentals at the end. Released rentals are found
    // too, which lets endRentals accept a number a second time.
    for (auto it = state.rentals.rbegin(); it != state.rentals.rend(); ++it)
        if (it->userId == userId && it->number == number && it->projectCode == projectCode)
            return &*it;
    return nullptr;
}

// The SMS arrives once smsDelay has passed since the first code query for the number.
void deliverIfDue(SandboxState &state, Rental &rental, SteadyClock::time_point now)
{
    // A rental gets at most one SMS: once smsId is set, later queries leave the code as it is.
    if (rental.smsId || !state.isActive(rental, now))
        return;
    const SandboxProject *project = state.projectByCode(rental.projectCode);
    if (!project || !project->sendsSms)
        return;
    // The first query only starts the clock. With a delay of 5 seconds and queries at 0, 3 and 5
    // seconds, the first sets firstQueryAt, the second does nothing and the third delivers. Even
    // with no delay a second query is needed.
    if (!rental.firstQueryAt) {
        rental.firstQueryAt = now;
        return;
    }
    if (now - *rental.firstQueryAt < state.smsDelay)
        return;
    rental.smsId = state.nextSmsId++;
    rental.code = state.randomDigits(6);
    rental.content = "【" + project->name + "】您的验证码是" + rental.code + "，5分钟内有效，请勿泄露。";
    rental.receiveTime = state.nowText();
    // Carries the code over to the cost record that search made for this rental, so the user's
    // cost list shows it as well.
    for (CostRecord &cost : state.costs) {
        if (cost.id == rental.costId) {
            cost.sessionStatus = SessionStatus::CodeReceived;
            cost.sessionContent = rental.content;
            cost.code = rental.code;
        }
    }
}

// Running connections of the user for the project give the number prefixes it may use; none when it has none.
std::vector<std::string> connectionPrefixes(SandboxState &state, int64_t userId, const std::string &projectCode)
{
    std::vector<std::string> prefixes;
    for (const JoinedConnection &joined : state.joined) {
        // Paused entries give no prefixes, so pausing a connection takes effect at the next
        // search.
        if (joined.userId != userId || joined.status != JoinStatus::Running)
            continue;
        const ConnectionOffer *offer = state.connectionByCode(joined.connectionCode);
        if (offer && offer->projectCode == projectCode)
            for (const std::string &prefix : offer->segmentPrefixes())
                prefixes.push_back(prefix);
    }
    return prefixes;
}

void search(Call &call)
{
    const httplib::Request &req = call.req;
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    SandboxUser *user = call.user;
    // One moment serves the whole search, so the lock limit, the test for free numbers and the new
    // rental agree on the time.
    const auto now = state.clock.now();
    const SandboxProject *project = state.projectByCode(queryText(req, "projectCode"));
    if (!project) {
        sendEnvelope(res, 500, "项目不存在");
        return;
    }
    // The limit is checked before renting, so a user with a limit of 5 and 5 active rentals is
    // refused.
    if (state.activeRentalCount(user->userId, now) >= user->maxLockNumber) {
        sendEnvelope(res, 500, "已达到最大锁定号码数量(" + std::to_string(user->maxLockNumber) + ")，请先释放号码");
        return;
    }
    // The small tolerance absorbs binary rounding: 0.3 less 0.1 is stored as slightly under 0.2,
    // and a price of 0.2 must still be payable from it.
    if (user->balance + 1e-9 < project->price) {
        sendEnvelope(res, 500, "余额不足，请先充值");
        return;
    }
    const std::string origin = queryText(req, "origin");
    const std::string operatorCode = queryText(req, "operator");
    const bool connectionUsed = queryText(req, "connectionUsed") == "true";
    std::vector<std::string> prefixes;
    // No prefixes means that no running connection fits the project. That is refused here, as
    // otherwise the prefix test would reject each number and the answer would merely say that none
    // is free.
    if (connectionUsed) {
        prefixes = connectionPrefixes(state, user->userId, project->code);
        if (prefixes.empty()) {
            sendEnvelope(res, 500, "没有该项目已开启的对接码，请先加入并开启对接");
            return;
        }
    }
    // An empty origin or operator does not filter. The blacklist entry holds user, project and
    // number, so a number barred for one project can still be rented for another.
    const auto eligible = [&](const PoolNumber &candidate) {
        if ((!origin.empty() && candidate.origin != origin) ||
            (!operatorCode.empty() && candidate.operatorCode != operatorCode) ||
            (connectionUsed && !startsWithAny(candidate.number, prefixes)) ||
            state.blacklist.count({user->userId, project->code, candidate.number}))
            return false;
        // The rental's user is not compared: an active rental by anyone blocks the number for this
        // project, while a rental for another project does not.
        return std::none_of(state.rentals.begin(), state.rentals.end(), [&](const Rental &rental) {
            return rental.number == candidate.number && rental.projectCode == project->code &&
                   state.isActive(rental, now);
        });
    };

    const PoolNumber *chosen = nullptr;
    const std::string wanted = queryText(req, "numbers");
    if (!wanted.empty()) {
        // Takes the first listed number that is in the pool and eligible, in the order of the
        // request. At most one number is rented, however many are listed.
        for (const std::string &number : splitNumbers(wanted)) {
            const auto found = std::find_if(state.numberPool.begin(), state.numberPool.end(),
                                            [&number](const PoolNumber &pooled) { return pooled.number == number; });
            if (found != state.numberPool.end() && eligible(*found)) {
                chosen = &*found;
                break;
            }
        }
    } else {
        std::vector<const PoolNumber *> candidates;
        for (const PoolNumber &pooled : state.numberPool)
            if (eligible(pooled))
                candidates.push_back(&pooled);
        // The guard is needed because size() - 1 on an empty list would wrap around to a huge
        // upper bound.
        if (!candidates.empty()) {
            std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
            chosen = candidates[pick(state.random)];
        }
    }
    // Having no free number counts as success with an empty list, and nothing has been charged up
    // to here.
    if (!chosen) {
        sendOk(res, Json::array(), "暂无可用号码");
        return;
    }

    // A rented number costs the project's price.
    user->balance -= project->price;
    CostRecord cost;
    cost.id = state.nextCostId++;
    cost.userId = user->userId;
    cost.amount = project->price;
    cost.type = CostType::NumberRental;
    cost.source = "接码消费";
    cost.content = "租用号码";
    cost.status = CostStatus::Charged;
    cost.deductionTime = state.nowText();
    cost.projectCode = project->code;
    cost.phoneNumber = chosen->number;
    cost.lockTime = cost.deductionTime;
    // Costs are kept newest first, unlike rentals; listCosts shows them in stored order.
    state.costs.insert(state.costs.begin(), cost);

    Rental rental;
    rental.userId = user->userId;
    rental.number = chosen->number;
    rental.projectCode = project->code;
    rental.origin = chosen->origin;
    rental.operatorCode = chosen->operatorCode;
    rental.rentedAt = now;
    // Ties the rental to its charge; deliverIfDue looks the cost record up by this id.
    rental.costId = cost.id;
    state.rentals.push_back(rental);
    sendOk(res, Json::array({rental.phoneJson()}), "获取成功");
}

void queryCode(Call &call)
{
    SandboxState &state = call.state;
    const auto numbers = textList(call.json, "Numbers");
    const std::string projectCode = textMember(call.json, "projectCode");
    if (!numbers || projectCode.empty()) {
        sendEnvelope(call.res, 400, "参数错误：Numbers 和 projectCode 不能为空");
        return;
    }
    const auto now = state.clock.now();
    Json records = Json::array();
    bool known = false;
    // Numbers the user never rented for the project are skipped as long as at least one is known.
    // An SMS that has arrived is returned again by each later query.
    for (const std::string &number : *numbers) {
        Rental *rental = latestRental(state, call.user->userId, number, projectCode);
        if (!rental)
            continue;
        known = true;
        deliverIfDue(state, *rental, now);
        if (rental->smsId)
            records.push_back(rental->codeJson());
    }
    if (!known) {
        sendEnvelope(call.res, 500, "号码不存在或不属于当前用户");
        return;
    }
    // An empty list here means that the numbers are known but no SMS has arrived yet, so the
    // client can ask again.
    sendOk(call.res, records, "查询成功");
}

// The numbers as a log line names them: "[15012345678, 15087654321]".
std::string numberList(const std::vector<std::string> &numbers)
{
    std::string text = "[";
    for (size_t i = 0; i < numbers.size(); ++i)
        text += (i > 0 ? ", " : "") + numbers[i];
    return text + "]";
}

// Release (and with blacklist also bar) numbers that the user rented for the project. Releasing a
// number again is no error; a number the user never rented refuses the whole request. While
// releases are to fail, a release request answers HTTP 500 before its numbers are looked at.
// Each request leaves one line in the log, with its numbers and its outcome, so that a person can
// see how often each number was released.
void endRentals(Call &call, bool blacklist)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const SandboxUser *user = call.user;
    const auto numbers = textList(call.json, "numbers");
    const std::string projectCode = textMember(call.json, "projectCode");
    const std::string logged = std::string(blacklist ? "blacklist " : "release ") +
                               (projectCode.empty() ? "-" : projectCode) + " " +
                               numberList(numbers.value_or(std::vector<std::string>())) + " -> ";
    const auto refuse = [&](int code, const std::string &msg) {
        sendEnvelope(res, code, msg);
        call.log(logged + "200 refused: " + msg);
    };
    if (!blacklist && state.releasesToFail > 0) {
        --state.releasesToFail;
        sendHttpError(res, 500, "服务器内部错误");
        call.log(logged + "500 failed (--fail-release)");
        return;
    }
    if (!numbers || projectCode.empty()) {
        refuse(400, "参数错误：numbers 和 projectCode 不能为空");
        return;
    }
    if (state.seed.refusedReleaseProjects.count(projectCode)) {
        refuse(500, "项目维护中，暂不能释放或拉黑号码");
        return;
    }
    for (const std::string &number : *numbers) {
        if (!latestRental(state, user->userId, number, projectCode)) {
            refuse(500, "号码 " + number + " 不存在或不属于当前用户");
            return;
        }
    }
    std::vector<std::string> releasedBefore;
    for (const std::string &number : *numbers) {
        if (latestRental(state, user->userId, number, projectCode)->released)
            releasedBefore.push_back(number);
        for (Rental &rental : state.rentals)
            if (rental.userId == user->userId && rental.number == number && rental.projectCode == projectCode)
                rental.released = true;
        if (blacklist)
            state.blacklist.insert({user->userId, projectCode, number});
    }
    sendOk(res, std::nullopt, blacklist ? "拉黑成功" : "释放成功");
    call.log(logged + "200 success" +
             (releasedBefore.empty() ? std::string() : ", released before: " + numberList(releasedBefore)));
}

} // namespace

void registerPhoneRoutes(Routes &routes)
{
    routes.get("/api/v1/phone/search", {.token = true}, search);
    routes.post("/api/v1/phone/code", {.token = true, .jsonObject = true}, queryCode);
    routes.post("/api/v1/phone/release", {.token = true, .jsonObject = true},
                [](Call &call) { endRentals(call, false); });
    routes.post("/api/v1/phone/black", {.token = true, .jsonObject = true}, [](Call &call) { endRentals(call, true); });
}

} // namespace sandbox
