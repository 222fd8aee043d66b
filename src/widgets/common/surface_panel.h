#pragma once

#include <QColor>
#include <QWidget>

// A plain rounded panel (white by default) that holds a part of a page.
class SurfacePanel : public QWidget
{
    Q_OBJECT

public:
    explicit SurfacePanel(int radius, QWidget *parent = nullptr);
    void setFill(const QColor &fill);

    // A 1 px line across its parent's width, in colour.
    static QWidget *divider(const QColor &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    QColor _fill;
};
