#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QGraphicsEffect;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

// One tab of the developer note.
struct DeveloperSection
{
    QString title;
    QColor gradientStart; // top left
    QColor gradientEnd;   // bottom right
    QStringList items;

    // The section's diagonal gradient over rect.
    QLinearGradient gradient(const QRectF &rect) const;
};

// The developer note: a dimmed layer over the whole window with a white panel in the middle
// (header, one tab per section, the selected section's items, footer). It is a child widget of
// the top-level window, not a separate window, and it never runs an event loop of its own:
// open() shows it and returns, closed() tells when it has gone (it deletes itself).
// A click outside the panel, the × button or Escape closes it.
class DeveloperDialog : public QWidget
{
    Q_OBJECT

public:
    // The note covers context's top-level window.
    explicit DeveloperDialog(QWidget *context);

    static QList<DeveloperSection> defaultSections();
    const QList<DeveloperSection> &sections() const { return _sections; }
    int selectedIndex() const { return _selectedIndex; }

    // Shows the note over the window and starts the opening animations.
    void open();
    // True while the opening fade and scale are still running.
    bool isOpening() const;

    // The panel's size in a window of windowSize: 85 % of the width and 75 % of the height, at
    // most 550 x 650.
    static QSize panelSizeFor(const QSize &windowSize);
    QSize panelSize() const { return panelSizeFor(size()); }
    QRect panelGeometry() const;

signals:
    void closed();
    void selectedIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildTabBar();
    QWidget *_buildContent();
    QWidget *_buildFooter();
    QWidget *_buildSectionView(int index);
    void _selectSection(int index);
    void _finishContentFade();
    void _updatePanelEffect();

    QList<DeveloperSection> _sections;
    int _selectedIndex = 0;
    qreal _scale = 0.0;
    qreal _opacity = 0.0;
    bool _pressedOutside = false;
    bool _closedEmitted = false;
    QVariantAnimation *_scaleAnimation = nullptr;
    QVariantAnimation *_fadeAnimation = nullptr;
    QVariantAnimation *_contentFade = nullptr;
    QWidget *_panel = nullptr;
    QGraphicsEffect *_panelEffect = nullptr;
    QToolButton *_closeButton = nullptr;
    QList<QAbstractButton *> _tabs;
    QStackedLayout *_contentStack = nullptr;
    QPointer<QWidget> _currentView;
    QPointer<QWidget> _outgoingView;
};
