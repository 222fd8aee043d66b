#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <chrono>

class QApplication;
class QIcon;
class QTimer;
class QWidget;
class Navigator;

// The application object: title, theme and the first screen. Making it installs the client's
// screens in the route table (ClientRoutes).
class MyApp : public QObject
{
    Q_OBJECT

public:
    explicit MyApp(QWidget *window, QObject *parent = nullptr);

    // Applies the theme and shows LoginScreen as the only root screen.
    void run();
    Navigator *navigator() const;

    // What the first frame needs: the font, the palette and the display name.
    static void applyLook(QApplication &app);
    // The application icon (every window's, the taskbar's and the tray icon's). The client sets
    // it once its first frame is out: drawing it at every size and handing each size to the window
    // system would hold up that frame, which shows no icon.
    static void applyIcon();
    // Both, as the client has them once its first frame is out.
    static void applyTheme(QApplication &app);
    // The application icon: assets/app_icon/velmora.svg drawn at each of applicationIconSizes,
    // the sizes of the executable's icon file (assets/app_icon/velmora.ico); null when the
    // drawing cannot be read.
    static QIcon applicationIcon();
    // Windows' small and large icons at 100 to 200 % scaling, and Explorer's bigger views.
    static constexpr std::array<int, 9> applicationIconSizes{16, 20, 24, 32, 40, 48, 64, 128, 256};

    // How long after a change of the root screen the freed heap is handed back to the system.
    static constexpr std::chrono::milliseconds heapTrimDelay{3000};

private:
    // Past the login screen: what it left behind goes back to the system.
    void settleAfterScreenChange(QWidget *screen);
    // The toolkit's font cache (every size and weight drawn, with its glyphs) drops nothing while
    // it holds less than a few megabytes, so the login screen's fonts would stay for the whole
    // session. Emptied once that screen has gone; the fonts still shown are found again as their
    // widgets paint next.
    static void releaseFonts();

    QPointer<QTimer> _heapTrim;
    QPointer<QWidget> _window;
    QPointer<Navigator> _navigator;
    QPointer<QWidget> _rootScreen;
};
