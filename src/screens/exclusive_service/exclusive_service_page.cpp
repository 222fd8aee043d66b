#include "screens/exclusive_service/exclusive_service_page.h"

ExclusiveServicePage::ExclusiveServicePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExclusiveServicePage"));
}
