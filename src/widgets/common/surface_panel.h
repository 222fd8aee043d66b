#pragma once

#include "utils/style_types.h"

#include <QColor>
#include <QWidget>

class QFrame;

// A plain rounded panel (white by default) that holds a part of a page.
class SurfacePanel : public QWidget
{
    Q_OBJECT

public:
    explicit SurfacePanel(int radius, QWidget *parent = nullptr);
    // A panel in style's fill and corners; its padding is for the caller's layout. A style with a
    // border is for framed().
    explicit SurfacePanel(const PanelStyle &style, QWidget *parent = nullptr);
    void setFill(const QColor &fill);

    // A 1 px line across its parent's width, in colour.
    static QWidget *divider(const QColor &colour, QWidget *parent = nullptr);
    // A frame named objectName with style's fill, 1 px border and corners as its style sheet, for
    // a panel whose children draw over a styled frame.
    static QFrame *framed(const QString &objectName, const PanelStyle &style, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    QColor _fill;
};
