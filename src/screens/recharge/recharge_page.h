#pragma once

#include <QWidget>

// The "账户充值" page: top-ups and the recharge records.
class RechargePage : public QWidget
{
    Q_OBJECT

public:
    explicit RechargePage(QWidget *parent = nullptr);
};
