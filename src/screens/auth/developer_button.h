#pragma once

#include <QAbstractButton>
#include <QPointer>

class DeveloperDialog;
class KeyboardFocus;
class QVariantAnimation;

// The small round button at the login screen's bottom left that opens the developer note.
// A 48 px gradient circle with a speech bubble and a red dot; on hover it grows a little and shows
// the label "开发者有话说" to its right. The widget has a fixed size with room for that label;
// cornerPosition() tells where to move it so that the circle sits in the screen's corner.
class DeveloperButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DeveloperButton(QWidget *parent = nullptr);

    bool isHovered() const { return _isHovered; }
    // 0 at rest, 1 when fully in its hover look (grown, label shown).
    qreal hoverProgress() const;
    // The circle's area in this widget's coordinates, at rest.
    QRect circleRect() const;
    // Where to move this widget in a parent of parentSize so that the circle is 24 px from the
    // parent's left and bottom edges.
    QPoint cornerPosition(const QSize &parentSize) const;
    // The note opened by the last click, while it is open.
    DeveloperDialog *openDialog() const { return _dialog; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void _showDeveloperDialog();
    void animateHover();
    void updateMask();
    QRectF labelRect() const;

    bool _isHovered = false;
    KeyboardFocus *_focus = nullptr;
    QVariantAnimation *_hoverAnimation = nullptr;
    QPointer<DeveloperDialog> _dialog;
};
