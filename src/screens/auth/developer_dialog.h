#pragma once

#include "screens/auth/developer_section.h"
#include "widgets/common/overlay_dialog.h"

#include <QList>
#include <QPointer>

class QAbstractButton;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

// The developer note: an overlay dialog whose panel holds a header, one tab per section, the
// selected section's items and a footer. A click outside the panel, the × button or Escape closes
// it; it opens with the panel scaling up elastically while everything fades in.
class DeveloperDialog : public OverlayDialog
{
    Q_OBJECT

public:
    // The note covers context's top-level window.
    explicit DeveloperDialog(QWidget *context);

    static QList<DeveloperSection> defaultSections();
    const QList<DeveloperSection> &sections() const { return _sections; }
    int selectedIndex() const { return _selectedIndex; }

    // The panel's size in a window of windowSize: 85 % of the width and 75 % of the height, at
    // most 550 x 650.
    static QSize developerPanelSizeFor(const QSize &windowSize);
    QSize panelSize() const { return developerPanelSizeFor(size()); }

signals:
    void selectedIndexChanged(int index);

protected:
    QSize panelSizeFor(const QSize &windowSize) const override { return developerPanelSizeFor(windowSize); }
    QWidget *initialFocusWidget() const override;

private:
    QWidget *_buildHeader();
    QWidget *_buildTabBar();
    QWidget *_buildContent();
    QWidget *_buildFooter();
    QWidget *buildSectionView(int index);
    void selectSection(int index);
    void finishContentFade();

    QList<DeveloperSection> _sections;
    int _selectedIndex = 0;
    QVariantAnimation *_contentFade = nullptr;
    QToolButton *_closeButton = nullptr;
    QList<QAbstractButton *> _tabs;
    QStackedLayout *_contentStack = nullptr;
    QPointer<QWidget> _currentView;
    QPointer<QWidget> _outgoingView;
};
