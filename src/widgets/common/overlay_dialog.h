#pragma once

#include "utils/style_types.h"
#include "widgets/common/icons.h"

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QGraphicsEffect;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

// An in-window dialog: a dimmed backdrop over the whole top-level window with a panel in the
// middle. It is a child widget of the window, not a window of its own, and it never runs an event
// loop: open() shows it and returns at once; the flow that opened it awaits its result:
//
//     auto *dialog = new ConfirmDialog(this, ...);
//     dialog->open();
//     const int choice = co_await dialog->result();
//     if (!self) co_return;
//
// While it is open the keyboard focus stays inside it (Tab and Shift+Tab cycle through the
// panel), the window beneath takes no pointer input, and it is described to assistive technology
// as a dialog named by its accessible name. When it closes it gives the focus back to the widget
// that had it before, completes its result and deletes itself. It closes by done() (its buttons),
// by Escape and by a click on the backdrop where its options allow, by close(), and when the host
// widget it was opened for is destroyed.
class OverlayDialog : public QWidget
{
    Q_OBJECT

public:
    // The results every dialog knows; a dialog may give further codes of its own.
    enum Result : int { Rejected = 0, Accepted = 1 };

    // The ways of closing that a dialog allows besides its own buttons. Both give Rejected.
    struct Options
    {
        bool closeOnEscape = true;
        bool closeOnOutsideClick = true;
    };

    // How the dialog appears: the backdrop and the panel fade in while the panel grows from
    // scaleFrom of its size to its full size.
    struct Entrance
    {
        std::chrono::milliseconds fadeDuration;
        QEasingCurve fadeCurve;
        std::chrono::milliseconds scaleDuration;
        QEasingCurve scaleCurve;
        qreal scaleFrom = 0.0;
    };
    // The quick entrance of ordinary dialogs.
    static Entrance defaultEntrance();

    // The dialog covers host's top-level window and belongs to host: it closes with Rejected
    // when host is destroyed.
    OverlayDialog(QWidget *host, Options options);
    ~OverlayDialog() override;

    Options options() const { return _options; }
    // The panel; a dialog lays out its content in it.
    QWidget *panel() const { return _panel; }
    QRect panelGeometry() const;

    // Shows the dialog over the window, starts its entrance and moves the focus into it.
    void open();
    // True while the entrance is still running.
    bool isOpening() const;
    // Closes the dialog with result; calls after the first change nothing.
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    bool isFinished() const;

    // Completes with the dialog's result once it has closed (at once when it has closed already).
    // The dialog deletes itself after closing: read everything needed from the result.
    QCoro::Task<int> result();

    // Shared between the dialog and the flows awaiting its result.
    struct ResultState;

signals:
    // The dialog has closed with result (not emitted when it goes away with its window).
    void closed(int result);

protected:
    void setEntrance(const Entrance &entrance) { _entrance = entrance; }
    // Gives the panel a fixed width (narrower only in a window too small for it); its height then
    // follows its content at that width.
    void setPanelWidth(int width) { _panelWidth = width; }
    // Gives the panel style's width and corners, and a column with style's padding and spacing
    // that the dialog fills with its content.
    QVBoxLayout *setUpPanel(const DialogStyle &style);
    // Adds to column the title line of such a panel: an icon in colour, named iconName for
    // assistive technology, before the wrapped title, in style's sizes. Returns the title's label.
    QLabel *addTitleRow(QVBoxLayout *column, const DialogStyle &style, const QString &title, Icons::Kind icon,
                        const QColor &colour, const QString &iconName);
    // The panel's size in a window of windowSize, kept inside the window with a margin: the fixed
    // width when one is set, otherwise the panel's preferred size.
    virtual QSize panelSizeFor(const QSize &windowSize) const;
    // The widget that takes the focus when the dialog opens; by default the panel's first
    // focusable widget.
    virtual QWidget *initialFocusWidget() const;
    // Lays out the panel again, e.g. after its content changed its preferred size.
    void updatePanelGeometry();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<QWidget *> focusChain() const;
    void focusInside(Qt::FocusReason reason);
    bool isTopmost() const;
    void updatePanelEffect();

    Options _options;
    Entrance _entrance;
    int _panelWidth = 0; // 0: the panel's preferred width
    std::shared_ptr<ResultState> _state;
    QPointer<QWidget> _host;
    QPointer<QWidget> _returnFocus;
    QWidget *_panel = nullptr;
    QGraphicsEffect *_panelEffect = nullptr;
    QVariantAnimation *_scaleAnimation = nullptr;
    QVariantAnimation *_fadeAnimation = nullptr;
    qreal _scale = 1.0;
    qreal _opacity = 1.0;
    bool _pressedOutside = false;
    bool _keyboardInput = false;
};
