/*
 * Lays out the top row of the home screen once, in the constructor, and afterwards only changes
 * what the existing widgets show. Navigation runs through the checked state of the entries: a
 * click or setSelectedIndex() checks one, and its toggled signal becomes pageSelected. The window
 * buttons do not touch the window; their clicks leave as request signals, and the icon changes
 * only when setMaximized() is called. setUser() writes into labels made by buildUserArea(), which
 * the constructor runs first.
 */
#include "screens/home/home_title_bar.h"

#include "models/user_model.h"
#include "screens/home/home_nav_entry.h"
#include "screens/home/home_pages.h"
#include "screens/home/home_style.h"
#include "screens/home/window_control_button.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

HomeTitleBar::HomeTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeTitleBar"));
    setFixedHeight(Theme::homeTitleBarHeight);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 0, 12, 0);
    layout->setSpacing(0);

    auto *product = new QLabel(tr("Velmora 客户端"), this);
    product->setObjectName(QStringLiteral("productName"));
    QFont productFont = product->font();
    productFont.setPixelSize(Theme::homeProductNamePx);
    productFont.setBold(true);
    product->setFont(productFont);
    product->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(Theme::text)));
    layout->addWidget(product);
    layout->addSpacing(40);

    const std::vector<HomePage> &pages = homePages();
    // The position in homePages() is also the position in _entries, so pageSelected and
    // setSelectedIndex() speak of the same index.
    for (int i = 0; i < int(pages.size()); ++i) {
        const QString &title = pages[std::size_t(i)].title;
        auto *entry = new HomeNavEntry(title, this);
        entry->setAccessibleDescription(tr("切换到%1页面").arg(title));
        // A click, Space or Enter, or an arrow key moving the selection checks the entry.
        connect(entry, &QAbstractButton::toggled, this, [this, i](bool checked) {
            // toggled fires for unchecking as well; without this test an entry being left would
            // report its own index too.
            if (checked)
                emit pageSelected(i);
        });
        _entries.append(entry);
        layout->addWidget(entry);
        // Gaps go between entries only: three pages get two gaps.
        if (i + 1 < int(pages.size()))
            layout->addSpacing(8);
    }
    layout->addStretch(1);
    layout->addWidget(buildUserArea());
    layout->addSpacing(20);

    auto *minimize = new WindowControlButton(WindowControlButton::Kind::Minimize, this);
    _maximize = new WindowControlButton(WindowControlButton::Kind::EnterFullScreen, this);
    auto *close = new WindowControlButton(WindowControlButton::Kind::Close, this);
    connect(minimize, &QAbstractButton::clicked, this, &HomeTitleBar::minimizeRequested);
    connect(_maximize, &QAbstractButton::clicked, this, &HomeTitleBar::maximizeToggleRequested);
    connect(close, &QAbstractButton::clicked, this, &HomeTitleBar::closeRequested);
    for (WindowControlButton *control : {minimize, _maximize, close}) {
        layout->addWidget(control);
        // The gap also follows the close button, which therefore ends 4 + 12 = 16 px from the
        // right edge.
        layout->addSpacing(4);
    }
    // No outside receiver can be connected while the constructor runs, so a pageSelected(0) sent
    // from here reaches nobody outside. Without pages the range check makes this a no-op.
    setSelectedIndex(0);
}

QWidget *HomeTitleBar::buildUserArea()
{
    _userArea = new QWidget(this);
    _userArea->setObjectName(QStringLiteral("userArea"));
    _userArea->setAccessibleName(tr("用户信息"));
    auto *row = new QHBoxLayout(_userArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // The side is the diameter: with a border radius of half the side, the square label is drawn
    // as a circle. A radius of 20 would give 40 x 40.
    const int side = 2 * Theme::homeAvatarRadius;
    _avatar = new QLabel(_userArea);
    _avatar->setObjectName(QStringLiteral("avatar"));
    _avatar->setFixedSize(side, side);
    _avatar->setAlignment(Qt::AlignCenter);
    QColor avatarBackground = Theme::brand;
    avatarBackground.setAlpha(Theme::homeAvatarAlpha);
    // Each arg() fills the lowest marker still open, so the calls must keep the order of %1 to %4.
    _avatar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;"
                                          " color: %3; font-weight: bold; font-size: %4px;")
                               .arg(Colors::css(avatarBackground))
                               .arg(Theme::homeAvatarRadius)
                               .arg(Colors::css(Theme::brand))
                               .arg(Theme::homeAvatarTextPx));
    row->addWidget(_avatar);

    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The nickname is the user's own text: plain, and cut with "…" past its room.
    _name = new ElidedLabel(QString(), _userArea);
    _name->setObjectName(QStringLiteral("userName"));
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _name->setMaximumWidth(Theme::homeNameMaxWidth);
    _name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: %2px;")
                             .arg(Colors::css(Theme::text))
                             .arg(Theme::homeNamePx));
    _balance = new QLabel(_userArea);
    _balance->setObjectName(QStringLiteral("userBalance"));
    // By default a QLabel guesses the format and could render markup found in the text.
    _balance->setTextFormat(Qt::PlainText);
    _balance->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(Colors::css(Theme::textSecondary)).arg(Theme::homeBalancePx));
    column->addStretch(1);
    column->addWidget(_name);
    column->addWidget(_balance);
    column->addStretch(1);
    row->addLayout(column);
    return _userArea;
}

QString HomeTitleBar::avatarLetter(const QString &nickName)
{
    if (nickName.isEmpty())
        return QStringLiteral("U");
    // One whole character, also when it lies outside the basic plane.
    const qsizetype length = nickName.at(0).isHighSurrogate() && nickName.size() > 1 ? 2 : 1;
    // QString counts UTF-16 units: "anna" gives length 1 and "A", while an emoji stored as a
    // surrogate pair needs 2, as one unit would be half a character.
    return nickName.left(length).toUpper();
}

// An index out of range is ignored. Checking a new entry emits pageSelected just as a click does;
// checking the one already checked emits nothing, so a receiver may pass the same index back
// without a loop.
void HomeTitleBar::setSelectedIndex(int index)
{
    if (index >= 0 && index < _entries.size())
        _entries[index]->setChecked(true);
}

void HomeTitleBar::setUser(const UserData &user)
{
    const QString letter = avatarLetter(user.nickName);
    _avatar->setText(letter);
    _avatar->setAccessibleName(tr("头像 %1").arg(letter));
    _name->setText(user.nickName);
    _balance->setText(tr("余额: ¥") + user.formattedBalance());
    // Reads the balance back from its label, so it must follow the line that sets it. With "Ann"
    // and a formatted balance of "12.00" the description is "Ann，余额: ¥12.00".
    _userArea->setAccessibleDescription(user.nickName + QStringLiteral("，") + _balance->text());
}

void HomeTitleBar::setMaximized(bool maximized)
{
    _maximize->setKind(maximized ? WindowControlButton::Kind::ExitFullScreen
                                 : WindowControlButton::Kind::EnterFullScreen);
}

void HomeTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface);
}
