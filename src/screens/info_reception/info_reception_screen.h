#pragma once

#include <QWidget>

// The "信息接收" page: projects, rented numbers and their codes.
class InfoReceptionScreen : public QWidget
{
    Q_OBJECT

public:
    explicit InfoReceptionScreen(QWidget *parent = nullptr);
};
