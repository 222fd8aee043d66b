#pragma once

#include <QString>

// Money as the pages show it.
namespace PriceText {

// "¥" and the amount with exactly two decimals, rounded: "¥0.50", "¥12.35", "¥10000.00".
QString yuan(double amount);

} // namespace PriceText
