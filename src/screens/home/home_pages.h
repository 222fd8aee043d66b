#pragma once

#include <QString>

#include <functional>
#include <vector>

class NumberSessions;
class QWidget;

// What the home screen lends a page it creates.
struct HomePageContext
{
    // The rented numbers; they belong to the home screen and outlive every page.
    NumberSessions *numbers = nullptr;
    // To be called when the page has sent the user to a payment page in the browser.
    std::function<void()> paymentPageOpened;
};

// One working page of the home screen: its entry's title in the title bar and how it is made.
// A new page is its folder under src/screens/ and one row of homePages().
struct HomePage
{
    QString title;
    std::function<QWidget *(const HomePageContext &)> create;
};

// The home screen's pages in the order of their entries; the first is shown first.
const std::vector<HomePage> &homePages();
