#pragma once

#include <QLabel>

// A one-line plain-text label that fits any width: it draws its text cut with "…" when the text
// is wider than the label, and then shows the whole text as its tooltip. text() and the accessible
// name stay the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    void setText(const QString &text);
    // The text as it is drawn now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
};
