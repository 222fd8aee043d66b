#pragma once

#include <QList>
#include <QWidget>

class HomeNavEntry;
class ElidedLabel;
class QLabel;
class WindowControlButton;
struct UserData;

// The home screen's own title bar, 60 px high: product name, an entry for each of the home
// screen's pages (homePages()), the signed-in user with the balance, and the window controls.
class HomeTitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit HomeTitleBar(QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    void setUser(const UserData &user);
    // Shows the exit-full-screen icon while maximised, the enter-full-screen icon otherwise.
    void setMaximized(bool maximized);

    // The first character of the nickname in upper case, or "U" without a nickname.
    static QString avatarLetter(const QString &nickName);

signals:
    void pageSelected(int index);
    void minimizeRequested();
    void maximizeToggleRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildUserArea();

    QList<HomeNavEntry *> _entries;
    QWidget *_userArea = nullptr;
    QLabel *_avatar = nullptr;
    ElidedLabel *_name = nullptr;
    QLabel *_balance = nullptr;
    WindowControlButton *_maximize = nullptr;
};
