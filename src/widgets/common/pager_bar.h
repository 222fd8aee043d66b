#pragma once

#include "widgets/common/common_style.h"
#include "widgets/common/icon_tool_button.h"

#include <QMargins>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// The paging bar under a paged list: centred, the previous-page arrow, "第 n 页，共 m 页" and the
// next-page arrow, optionally with a line above. The arrows are enabled where there is a page to
// go to. The owner works out the number of pages and when the bar shows.
class PagerBar : public QWidget
{
    Q_OBJECT

public:
    // What differs between the lists that show the bar.
    struct Options
    {
        QString objectName = {};     // of the bar
        QString textObjectName = {}; // of the "第 n 页，共 m 页" label
        bool dividerAbove = false;
        QMargins rowMargins = {}; // around the arrows and the text, under the line if any
        int spacing = Theme::pagerSpacing;
        int textPx = Theme::pagerTextPx;
        IconToolButton::Style buttonStyle = {};
    };

    explicit PagerBar(const Options &options, QWidget *parent = nullptr);

    // current counts from 1.
    void setPage(int current, int total);
    QString pageText() const;

signals:
    void previousRequested();
    void nextRequested();

private:
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QLabel *_text = nullptr;
};
