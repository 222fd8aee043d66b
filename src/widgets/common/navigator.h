#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

// Shows one root screen at a time; screens can be replaced, or pushed on top and popped again.
// A screen that leaves is deleted, and with it its timers and animations.
class Navigator : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *parent = nullptr);

    // Makes screen the only screen; every screen shown before is closed.
    void replaceRoot(QWidget *screen);
    void push(QWidget *screen);
    void pop();

    QWidget *currentScreen() const;
    static Navigator *of(const QWidget *widget);

signals:
    void screenChanged(QWidget *screen);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutScreens();

    std::vector<QPointer<QWidget>> _stack;
};
