#include "screens/recharge/recharge_page.h"

RechargePage::RechargePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RechargePage"));
}
