#include "sandbox_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

namespace sandbox {

namespace {

// Ids and codes are not listed here: seedProjects derives them from the position in the table, so
// an entry inserted in the middle renumbers those after it.
struct ProjectSeed
{
    const char *name;
    double price;
};

// Thirty services that send verification codes; the last one never sends any.
const std::array<ProjectSeed, 30> kProjects{{
    {"星聊", 1.5},       {"云购商城", 2.0},    {"速达外卖", 1.2},    {"悦读小说", 0.8}, {"Nova Chat", 3.0},
    {"Nova Pay", 4.5},   {"青橙视频", 1.8},    {"拾光相册", 0.6},    {"途易出行", 2.5}, {"乐游旅行", 2.2},
    {"知行问答", 1.0},   {"墨言笔记", 0.9},    {"极速网盘", 1.6},    {"风行音乐", 1.1}, {"鲸选优品", 2.8},
    {"邻里团购", 1.3},   {"快乐打车", 2.4},    {"优学课堂", 1.7},    {"健康管家", 1.9}, {"Pixel Forum", 3.5},
    {"Orbit Mail", 5.0}, {"Lumen Games", 6.0}, {"微光直播", 2.1},    {"百味菜谱", 0.7}, {"蓝海银行", 8.0},
    {"安居租房", 2.6},   {"闪电快递", 1.4},    {"Echo Social", 4.0}, {"晨曦招聘", 3.2}, {"静默测试（不下发短信）", 0.1},
}};

const std::array<std::pair<const char *, const char *>, 10> kProvinces{{
    {"北京", "11"},
    {"上海", "31"},
    {"广东", "44"},
    {"浙江", "33"},
    {"江苏", "32"},
    {"四川", "51"},
    {"湖北", "42"},
    {"山东", "37"},
    {"福建", "35"},
    {"湖南", "43"},
}};

// The array has three fixed slots, so an operator with a single prefix repeats it; an empty slot
// would be a null pointer when the numbers are built.
struct OperatorSeed
{
    const char *label;
    const char *value;
    std::array<const char *, 3> prefixes;
};

const std::array<OperatorSeed, 4> kOperators{{
    {"中国移动", "1", {"138", "139", "150"}},
    {"中国联通", "2", {"130", "131", "186"}},
    {"中国电信", "3", {"133", "153", "189"}},
    {"中国广电", "4", {"192", "192", "192"}},
}};

// Both members are comma-separated lists that go into an offer unchanged;
// ConnectionOffer::segmentPrefixes later splits the segment.
struct SupplySeed
{
    const char *operators;
    const char *segment;
};

const std::array<SupplySeed, 5> kSupplies{{
    {"中国移动", "138,139,150"},
    {"中国联通", "130,131,186"},
    {"中国电信", "133,153,189"},
    {"中国移动,中国联通", "138,130"},
    {"中国广电", "192"},
}};
const std::array<const char *, 5> kOrigins{{"广东", "浙江,江苏", "北京,上海", "四川", "全国"}};
const std::array<const char *, 3> kSegmentTypes{{"实卡", "虚拟卡", "物联卡"}};
const std::array<const char *, 4> kCardStatuses{{"正常供卡", "供卡充足", "暂停供卡", "少量供卡"}};

// Fills a pattern with up to three ints. Arguments the pattern does not use are ignored, so the
// defaults do no harm, but the pattern may hold int conversions only. A result longer than 63
// characters is cut off.
std::string format(const char *pattern, int a, int b = 0, int c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void seedProjects(SandboxState &state)
{
    for (size_t i = 0; i < kProjects.size(); ++i) {
        SandboxProject project;
        project.id = static_cast<int64_t>(i) + 1;
        // Appended rather than "P" + text: GCC 12 at -O3 takes that operator for an overflow.
        project.code = "P";
        project.code += std::to_string(1001 + i);
        project.name = kProjects[i].name;
        project.price = kProjects[i].price;
        project.sendsSms = i + 1 < kProjects.size();
        state.projects.push_back(project);
    }
}

void seedDictionariesAndNumbers(SandboxState &state)
{
    for (const auto &[label, value] : kProvinces)
        state.provinces.push_back({label, value});
    for (const OperatorSeed &op : kOperators)
        state.operators.push_back({op.label, op.value});

    // Five numbers for every province and operator.
    std::set<std::string> taken;
    // Ten provinces, four operators and five numbers each make 200 entries, twenty in a row for
    // each province. seedPastRentals picks from them by position.
    for (const auto &[label, province] : kProvinces) {
        for (const OperatorSeed &op : kOperators) {
            for (int i = 0; i < 5; ++i) {
                // Five numbers share three prefixes in the order 0, 1, 2, 0, 1.
                const char *prefix = op.prefixes[static_cast<size_t>(i) % op.prefixes.size()];
                std::string number;
                // Three prefix digits, two province digits and six random ones make eleven. insert
                // reports false for a number already taken, and the loop then draws again, so the
                // pool holds no number twice.
                do
                    number = std::string(prefix) + province + state.randomDigits(6);
                while (!taken.insert(number).second);
                state.numberPool.push_back({number, province, op.value});
            }
        }
    }
}

void seedConnections(SandboxState &state)
{
    const int64_t demoId = state.users.at(0).userId;
    // These are positions in the loop below, not offer ids: 0 means offer 301. A paused position
    // counts only if it is also among the joined ones.
    const std::set<int> joinedByDemo{0, 2, 3, 5, 7, 8, 11, 13, 16, 19, 21};
    const std::set<int> pausedByDemo{3, 11, 19};
    // 25 codes: three pages of ten.
    for (int i = 0; i < 25; ++i) {
        // The remainder by 29 leaves out the thirtieth project, whose SMS never arrives, even if
        // the loop is made longer.
        const SandboxProject &project = state.projects.at(static_cast<size_t>(i % 29));
        const SupplySeed &supply = kSupplies[static_cast<size_t>(i) % kSupplies.size()];
        ConnectionOffer offer;
        offer.id = 301 + i;
        offer.code = "DJ" + upper(state.randomHex(6));
        offer.projectCode = project.code;
        offer.projectName = project.name;
        // The surcharge goes round 0.5, 1.0 and 1.5: at i = 2 a project price of 1.2 becomes 2.7.
        offer.price = project.price + 0.5 * (1 + i % 3);
        offer.operators = supply.operators;
        offer.origins = kOrigins[static_cast<size_t>(i) % kOrigins.size()];
        offer.segment = supply.segment;
        offer.segmentType = kSegmentTypes[static_cast<size_t>(i) % kSegmentTypes.size()];
        offer.contract = format("Telegram @velmora_agent%02d", 1 + i % 7);
        // Positions 3, 7, 11, 15, 19 and 23 are private, the rest public.
        offer.type = i % 4 == 3 ? OfferType::Private : OfferType::Public;
        offer.cardStatus = kCardStatuses[static_cast<size_t>(i) % kCardStatuses.size()];
        // Every third offer, from the first on, keeps an empty time and so shows the client a
        // null.
        if (i % 3 != 0)
            offer.lastUsedTime = format("2024-12-%02d %02d:%02d:00", 14 - i % 10, 8 + i % 12, (i * 7) % 60);
        // Newest first, as the platform lists them.
        offer.createdAt = format("2024-11-%02d %02d:%02d:33", 28 - i, 9 + i % 10, (i * 13) % 60);
        offer.updatedAt = format("2024-12-%02d %02d:%02d:10", 1 + i % 9, 10 + i % 8, (i * 11) % 60);
        state.connections.push_back(offer);

        if (joinedByDemo.count(i)) {
            JoinedConnection joined;
            joined.userId = demoId;
            joined.connectionCode = offer.code;
            joined.status = pausedByDemo.count(i) ? JoinStatus::Paused : JoinStatus::Running;
            // The day runs from 2 to 13 and starts over at i = 12, so the entries are not in date
            // order yet. The sort below can compare them as text because each field is zero-padded
            // to a fixed width.
            joined.createdAt = format("2024-12-%02d 10:%02d:00", 2 + i % 12, (i * 5) % 60);
            joined.updatedAt = joined.createdAt;
            state.joined.push_back(joined);
        }
    }
    // The joined connections are listed newest first, as the platform lists them.
    std::stable_sort(state.joined.begin(), state.joined.end(),
                     [](const JoinedConnection &a, const JoinedConnection &b) { return a.createdAt > b.createdAt; });
}

// Builds a recharge and leaves it to the caller to store. It takes the next cost id from the
// state, so the order of the calls decides the ids.
CostRecord recharge(SandboxState &state, int64_t userId, double amount, CostStatus status, int day, int minute)
{
    CostRecord record;
    record.id = state.nextCostId++;
    // The last part stays between 1000 and 9999 and so has four digits: id 3 on day 14 gives
    // "PAY202412141003".
    record.orderId = format("PAY202412%02d%04d", day, 1000 + static_cast<int>(record.id % 9000));
    record.userId = userId;
    record.amount = amount;
    record.type = CostType::Recharge;
    record.source = "USDT-TRC20";
    record.content = "账户充值";
    record.status = status;
    // A pending order has no deduction time yet. For the others the hour follows from the minute:
    // minute 49 gives 8 + 1, so 09:49:09.
    if (status != CostStatus::RechargePending)
        record.deductionTime = format("2024-12-%02d %02d:%02d:09", day, 8 + minute % 12, minute);
    return record;
}

// Past rentals of the demo user whose SMS arrived: one refunded already, one not yet.
void seedPastRentals(SandboxState &state)
{
    const SandboxUser &demo = state.users.at(0);
    const auto anHourAgo = state.clock.now() - std::chrono::hours(1);
    for (int i = 0; i < 2; ++i) {
        const SandboxProject &project = state.projects.at(static_cast<size_t>(i));
        // Positions 7 and 18 both lie among the first province's twenty numbers, but belong to
        // different operators.
        const PoolNumber &pooled = state.numberPool.at(static_cast<size_t>(7 + i * 11));
        Rental rental;
        rental.userId = demo.userId;
        rental.number = pooled.number;
        rental.projectCode = project.code;
        rental.origin = pooled.origin;
        rental.operatorCode = pooled.operatorCode;
        rental.rentedAt = anHourAgo;
        rental.firstQueryAt = anHourAgo;
        rental.released = true;
        // The ids are 880001 and 880002. The refund stored at the end names the first, so
        // applyRefund turns that one down as a repeat, while the second is still open to an
        // application.
        rental.smsId = 880001 + i;
        rental.code = i == 0 ? "482913" : "730164";
        rental.content = "【" + project.name + "】您的验证码是" + rental.code + "，5分钟内有效，请勿泄露。";
        rental.receiveTime = format("2024-12-14 %02d:%02d:%02d", 15 + i, 20 + i, 41);

        CostRecord cost;
        cost.id = state.nextCostId++;
        cost.userId = demo.userId;
        cost.amount = project.price;
        cost.type = CostType::NumberRental;
        cost.source = "接码消费";
        cost.content = "租用号码";
        cost.status = CostStatus::Charged;
        cost.deductionTime = rental.receiveTime;
        cost.projectCode = project.code;
        cost.phoneNumber = rental.number;
        cost.lockTime = rental.receiveTime;
        cost.endType = SessionEnd::Ended;
        cost.sessionStatus = SessionStatus::CodeReceived;
        cost.sessionContent = rental.content;
        cost.code = rental.code;
        // Must be set before the rental is stored, since push_back keeps a copy.
        rental.costId = cost.id;
        state.costs.push_back(cost);
        state.rentals.push_back(rental);
    }
    state.refunds.push_back({demo.userId, 880001, "RF20241214000001", {"/profile/upload/2024/12/14/seed.png"}});
}

} // namespace

// Each step appends, so this is meant to run once on a state whose lists are empty. With fewer
// than two users at() throws.
void seedCatalogue(SandboxState &state)
{
    seedProjects(state);
    seedDictionariesAndNumbers(state);
    seedConnections(state);
    seedPastRentals(state);

    // Recharges of every status, newest first: 24 for the demo user, 2 for the VIP user.
    const int64_t demoId = state.users.at(0).userId;
    using enum CostStatus;
    // Six statuses against eight amounts: the same pair of positions comes round only after 24
    // steps, which is just the number of recharges made for the demo user.
    const std::array<CostStatus, 6> statuses{RechargeDone,   RechargeDone,     RechargePending,
                                             RechargeFailed, RechargeTimedOut, RechargeDone};
    const std::array<double, 8> amounts{100, 50, 500, 10, 1000, 88.5, 5000, 20};
    // Two recharges fall on each day, going back from day 14 at i = 0 to day 3 at i = 23.
    for (int i = 0; i < 24; ++i)
        state.costs.push_back(recharge(state, demoId, amounts[static_cast<size_t>(i) % amounts.size()],
                                       statuses[static_cast<size_t>(i) % statuses.size()], 14 - i / 2, (i * 7) % 60));
    const int64_t vipId = state.users.at(1).userId;
    state.costs.push_back(recharge(state, vipId, 1000, RechargeDone, 10, 5));
    state.costs.push_back(recharge(state, vipId, 200, RechargeTimedOut, 9, 40));
}

} // namespace sandbox
