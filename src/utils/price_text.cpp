/*
 * Formats an amount as yuan with QString::number(), which ignores the user's locale.
 */
#include "utils/price_text.h"

namespace PriceText {

QString yuan(double amount)
{
    return QStringLiteral("¥") + QString::number(amount, 'f', 2);
}

} // namespace PriceText
