#pragma once

#include <QColor>
#include <QLabel>

// A label whose text is filled with a left-to-right gradient. It stays a QLabel for layouts and
// assistive technology; only the painting differs.
class GradientTextLabel : public QLabel
{
    Q_OBJECT

public:
    GradientTextLabel(const QString &text, QColor from, QColor to, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _from;
    QColor _to;
};
