#pragma once

#include "widgets/common/icons.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The paging bar under the recharge records: a line above, then centred the previous-page arrow,
// "第 n 页，共 m 页" and the next-page arrow. The arrows are enabled where there is a page to go to.
class RechargePagerBar : public QWidget
{
    Q_OBJECT

public:
    explicit RechargePagerBar(QWidget *parent = nullptr);

    void setPage(int current, int total);
    QString pageText() const;
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }

signals:
    void previousRequested();
    void nextRequested();

private:
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QLabel *_text = nullptr;
};

// A square icon button of the records panel (refresh and the page arrows), named for assistive
// technology and with name as its tooltip.
QToolButton *rechargeIconButton(Icons::Kind kind, const QString &name, QWidget *parent);
