#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sandbox {

using Json = nlohmann::ordered_json;

struct SeedOptions
{
    std::string demoAccount = "demo";
    std::string demoPassword = "demo123";
    std::string vipAccount = "vipdemo";
    std::string vipPassword = "vip12345";
};

struct SandboxUser
{
    int64_t userId = 0;
    std::string userName;
    std::string nickName;
    std::string password;
    std::string roleKey;
    int64_t roleId = 0;
    double balance = 0;
    int64_t maxLockNumber = 0;
    double referralAmount = 0;
    std::string referralCode;

    Json profileJson() const;
};

struct Captcha
{
    std::string answer;
};

// The platform's data, in memory, seeded at start. Every access happens with the server's lock held.
struct SandboxState
{
    explicit SandboxState(SeedOptions options = {});

    SeedOptions seed;
    std::mt19937 random;
    std::vector<SandboxUser> users;
    std::map<std::string, int64_t> tokens; // token -> userId
    std::map<std::string, Captcha> captchas; // id -> captcha, each used once
    // When set, the next captcha gets this answer (tests that must type it).
    std::optional<std::string> nextCaptchaAnswer;

    SandboxUser *userById(int64_t userId);
    SandboxUser *userByName(const std::string &userName);
    std::string issueToken(int64_t userId);
    std::string randomHex(int length);
};

} // namespace sandbox
