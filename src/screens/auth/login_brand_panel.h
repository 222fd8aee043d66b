#pragma once

#include <QWidget>

// The product's side of the login screen: a diagonal gradient with two faint circles and, centred,
// the logo tile, the title, the "用户端" badge, the tagline and three feature lines.
class LoginBrandPanel : public QWidget
{
    Q_OBJECT

public:
    explicit LoginBrandPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
