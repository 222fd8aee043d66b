#pragma once

#include "widgets/common/navigator.h"

// The home screen's page area: one page at a time. A new page enters over 200 ms, fading in while
// sliding from 15 % of its width to the right into place; the page it replaces leaves with the
// same movement backwards, from wherever its own entrance stands, and is deleted afterwards. The
// first page appears without a transition. Screens that pages push go to the window's navigator,
// not into this area.
class HomePageSwitcher : public Navigator
{
    Q_OBJECT

public:
    explicit HomePageSwitcher(QWidget *parent = nullptr);

    // Takes ownership of page.
    void showPage(QWidget *page);
    QWidget *currentPage() const { return currentScreen(); }
};
