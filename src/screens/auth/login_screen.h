#pragma once

#include <QWidget>

// The first screen of every run: the product panel and the sign-in form.
class LoginScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LoginScreen(QWidget *parent = nullptr);
};
