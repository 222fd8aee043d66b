#pragma once

#include <random>
#include <string>

namespace sandbox {

// A PNG picture of the answer (digits) with some noise, as Base64 text.
std::string captchaPngBase64(const std::string &answer, std::mt19937 &random);

} // namespace sandbox
