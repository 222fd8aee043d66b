/*
 * Holds the table from which the home screen takes its entry titles and creates its pages; a page
 * is made only when its create function is called.
 */
#include "screens/home/home_pages.h"

#include "screens/exclusive_service/exclusive_service_page.h"
#include "screens/info_reception/info_reception_screen.h"
#include "screens/recharge/recharge_page.h"

#include <QCoreApplication>

const std::vector<HomePage> &homePages()
{
    // Built on the first call and kept, so the titles are translated once, with the translator
    // installed at that moment.
    static const std::vector<HomePage> pages{
        {QCoreApplication::translate("HomePages", "信息接收"),
         [](const HomePageContext &context) -> QWidget * { return new InfoReceptionScreen(context.numbers); }},
        {QCoreApplication::translate("HomePages", "专属对接"),
         [](const HomePageContext &) -> QWidget * { return new ExclusiveServicePage(); }},
        {QCoreApplication::translate("HomePages", "账户充值"),
         [](const HomePageContext &context) -> QWidget * {
             auto *page = new RechargePage();
             // An empty callback is not connected, since calling an empty std::function throws.
             if (context.paymentPageOpened)
                 QObject::connect(page, &RechargePage::paymentPageOpened, page, context.paymentPageOpened);
             return page;
         }},
    };
    return pages;
}
