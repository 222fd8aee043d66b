/*
 * Shows a collapsible form whose two drop-downs are filled from dictionaries fetched
 * asynchronously, and reports each edit through optionsChanged. Plain members hold the state, and
 * redraw() derives from them whether the spinner, the error or the form shows, so code that
 * changes the expanded, loading or error state calls it afterwards. The views are built before the
 * first _loadDicts(), which writes to them. An edit goes from its control to a handler that emits
 * a change with just that field set; a successful load sends the new lists the same way.
 */
#include "screens/info_reception/advanced_options_widget.h"

#include "screens/info_reception/reception_style.h"
#include "services/dict_api.h"
#include "utils/colors.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"
#include "widgets/common/text_label.h"
#include "widgets/common/toggle_switch.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("AdvancedOptionsWidget");
const QString kTitle = QStringLiteral("高级选项");

// The header row that opens and closes the section: options icon, title and a chevron pointing
// where the section will go. Checked while the section is expanded.
class SectionHeader : public QAbstractButton
{
public:
    explicit SectionHeader(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        _focus = new KeyboardFocus(this);
        // Makes Qt repaint the header when the pointer enters or leaves; the underMouse() test in
        // paintEvent() depends on that.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(Theme::optionsHeaderHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Adds up the same sequence that paintEvent() lays out: icon, gap, title, gap, icon, with
        // padding at both ends. A change to one has to be made in the other, or the title is cut
        // or leaves a hole.
        const int content = Theme::optionsHeaderIconPx + Theme::optionsHeaderSpacing +
                            QFontMetrics(titleFont()).horizontalAdvance(text()) + Theme::optionsHeaderSpacing +
                            Theme::optionsHeaderIconPx;
        return {content + 2 * Theme::optionsHeaderPadding, Theme::optionsHeaderHeight};
    }
    // With the full width as minimum, a layout normally leaves room for the whole title; the
    // eliding in paintEvent() is for a narrower width forced from outside.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        if (underMouse() || isDown()) {
            QPainterPath background;
            background.addRoundedRect(area, Theme::optionsHeaderRadius, Theme::optionsHeaderRadius);
            painter.fillPath(background, Theme::optionsHeaderHover);
        }
        if (_focus->isShown())
            FocusRing::paint(painter, area, Theme::optionsHeaderRadius);

        const qreal icon = Theme::optionsHeaderIconPx;
        const qreal top = area.center().y() - icon / 2;
        const qreal left = Theme::optionsHeaderPadding;
        Icons::paint(&painter, Icons::Kind::Options, QRectF(left, top, icon, icon), Theme::optionsHeaderIcon);
        const QRectF chevron(area.right() - Theme::optionsHeaderPadding - icon, top, icon, icon);
        Icons::paint(&painter, isChecked() ? Icons::Kind::ChevronUp : Icons::Kind::ChevronDown, chevron,
                     Theme::optionsHeaderIcon);

        const qreal textLeft = left + icon + Theme::optionsHeaderSpacing;
        // The title gets what lies between the icon and the chevron. For example, at width 300
        // with padding 12, icons of 20 and spacing 8, the chevron starts at 268, the text at 40,
        // and the title is 268 - 8 - 40 = 220 wide.
        const QRectF title(textLeft, area.top(), chevron.left() - Theme::optionsHeaderSpacing - textLeft,
                           area.height());
        painter.setFont(titleFont());
        painter.setPen(Theme::optionsTitle);
        painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(title.width())));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter and Return work like Space, as on any button.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            // Accepting the event keeps it from travelling on to the parent. Auto-repeats do not
            // come here, so holding the key down does not keep flipping the section.
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    // Used for both measuring and painting, so that the width in sizeHint() fits the text as
    // drawn.
    QFont titleFont() const
    {
        QFont title = font();
        title.setPixelSize(Theme::optionsTitlePx);
        title.setWeight(QFont::DemiBold);
        return title;
    }

    KeyboardFocus *_focus = nullptr;
};

// The header as assistive technology sees it: a button that is expanded or collapsed (rather than
// a check box that is checked), pressed to toggle.
class SectionHeaderAccessible : public QAccessibleWidget
{
public:
    explicit SectionHeaderAccessible(SectionHeader *header)
        : QAccessibleWidget(header, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        // The base supplies the general widget states such as focus and enabled; the lines below
        // add what is particular to the header. Exactly one of expanded and collapsed is set at a
        // time.
        QAccessible::State state = QAccessibleWidget::state();
        // The constructor accepts nothing but a SectionHeader, so the cast holds here and in
        // doAction().
        const auto *header = static_cast<const SectionHeader *>(widget());
        state.expandable = true;
        state.expanded = header->isChecked();
        state.collapsed = !header->isChecked();
        state.pressed = header->isDown();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction()) {
            // click() takes the same route as the mouse: toggled fires and setExpanded() runs.
            static_cast<SectionHeader *>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// Qt calls this when it needs an accessible interface, and a null answer leaves the object to
// other factories. SectionHeader has no Q_OBJECT, so its class name reads as QAbstractButton and
// neither that name nor qobject_cast could single it out; hence dynamic_cast.
QAccessibleInterface *accessibleFactory(const QString &, QObject *object)
{
    if (auto *header = dynamic_cast<SectionHeader *>(object))
        return new SectionHeaderAccessible(header);
    return nullptr;
}

// The failure text of a dictionary's answer, or nothing when it holds the options.
std::optional<QString> failureOf(const ApiResult<std::vector<DictOption>> &answer, const QString &what)
{
    // Success alone is not enough: _loadDicts() dereferences record once this has returned
    // nothing, so the record must be there as well.
    if (answer.success && answer.record)
        return std::nullopt;
    if (answer.success && answer.readError)
        return *answer.readError;
    // Covers a failed request and also a success with neither record nor readError. For the
    // provinces, a message of "timeout" gives "Exception: 获取归属地数据失败: timeout".
    return QStringLiteral("Exception: ") + what + answer.message;
}

// A small grey caption above control.
QWidget *captioned(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::optionsCaptionSpacing);
    QLabel *label = TextLabel::create(caption, Theme::optionsCaption, column);
    // The buddy link ties the caption to its control for assistive technology.
    label->setBuddy(control);
    layout->addWidget(label);
    // The control moves under the column, whatever parent it was created with; the drop-downs
    // start as children of the section itself.
    control->setParent(column);
    layout->addWidget(control);
    return column;
}

// Builds the style sheet shared by the text field and the drop-downs; type is the Qt class name
// used as selector. Focus changes the colour of the border but not its width, so the content does
// not shift. The arg() calls must keep the order of the markers; the first fills %1 in both rules.
QString inputStyle(const char *type)
{
    return QStringLiteral("%1 { border: 1px solid %2; border-radius: %3px; padding: 0 %4px; background: %5;"
                          " color: %6; font-size: %7px; }"
                          "%1:focus { border-color: %8; }")
        .arg(QLatin1String(type), Colors::css(Theme::optionsInputBorder))
        .arg(Theme::optionsInputRadius)
        .arg(Theme::optionsInputPadding)
        .arg(Colors::css(Theme::surface), Colors::css(Theme::optionsInputText))
        .arg(Theme::optionsInputPx)
        .arg(Colors::css(Theme::optionsInputFocus));
}

// Fills dropdown with options and shows the entry whose value is selected (none when no entry has it).
void fillDropdown(QComboBox *dropdown, const std::vector<DictOption> &options, const QString &selected)
{
    // Clearing and refilling would otherwise send index changes that no user made.
    const QSignalBlocker blocker(dropdown);
    dropdown->clear();
    for (const DictOption &option : options)
        dropdown->addItem(option.label, option.value);
    // findData() returns -1 for a value that is not listed, and index -1 shows no entry. With the
    // values "1" and "2", a selection of "2" shows index 1 and "9" shows nothing.
    dropdown->setCurrentIndex(dropdown->findData(selected));
}

} // namespace

AdvancedOptionsWidget::AdvancedOptionsWidget(QWidget *parent)
    : QWidget(parent)
{
    // A static initialiser runs once per process, so further instances of the widget do not
    // install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = new SectionHeader(kTitle, this);
    // Clicks, keys and assistive technology all end in toggled, so this one connection serves them
    // all.
    connect(_header, &QAbstractButton::toggled, this, &AdvancedOptionsWidget::setExpanded);
    layout->addWidget(_header);
    _body = buildBody();
    layout->addWidget(_body);

    redraw();
    // The coroutine runs at once up to its first suspension and carries on after the returned task
    // is dropped. It needs the header, body and form, so it comes last.
    _loadDicts();
}

bool AdvancedOptionsWidget::isExpanded() const
{
    return _isExpanded;
}

void AdvancedOptionsWidget::setExpanded(bool expanded)
{
    // Leaves at once when nothing changes, so neither a redraw nor an accessibility event is sent
    // for a repeated call.
    if (_isExpanded == expanded)
        return;
    _isExpanded = expanded;
    redraw();
    QAccessible::State changed;
    // In this event a set bit means that the state changed, not that it is now on. Both flip
    // together, so both are set in either direction; the new values come from
    // SectionHeaderAccessible::state().
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(_header, changed);
    QAccessible::updateAccessibility(&event);
}

// Stacks the loading, error and form views in one column. They take turns: redraw() shows one and
// hides the other two.
QWidget *AdvancedOptionsWidget::buildBody()
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    // The form lines up with the header's icon and chevron.
    layout->setContentsMargins(Theme::optionsHeaderPadding, Theme::optionsBodyTop, Theme::optionsHeaderPadding,
                               Theme::optionsBodyBottom);
    layout->setSpacing(0);

    _loadingView = new QWidget(body);
    auto *loading = new QVBoxLayout(_loadingView);
    loading->setContentsMargins(0, Theme::optionsStatePadding, 0, Theme::optionsStatePadding);
    auto *spinner = new BusySpinner(Theme::optionsSpinnerSize, Theme::brand, _loadingView);
    spinner->setAccessibleName(QStringLiteral("正在加载高级选项"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addWidget(_loadingView);

    _errorView = new QWidget(body);
    auto *error = new QVBoxLayout(_errorView);
    error->setContentsMargins(0, Theme::optionsStatePadding, 0, Theme::optionsStatePadding);
    error->setSpacing(Theme::optionsStateSpacing);
    auto *icon = new QLabel(_errorView);
    const int iconPx = Theme::optionsErrorIconPx;
    icon->setPixmap(Icons::icon(Icons::Kind::ErrorOutline, Theme::optionsErrorIcon).pixmap(QSize(iconPx, iconPx)));
    icon->setFixedSize(iconPx, iconPx);
    icon->setAccessibleName(QStringLiteral("错误"));
    error->addWidget(icon, 0, Qt::AlignHCenter);
    _errorText = TextLabel::create(QString(), Theme::optionsErrorText, _errorView);
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    // Lets the user select the failure text, for instance to copy it.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->addWidget(_errorText);
    auto *retry = new CustomButton(QStringLiteral("重试"), ButtonType::outline, _errorView);
    retry->setButtonSize(ButtonSize::small);
    retry->setIconKind(Icons::Kind::Refresh);
    // Starts the whole load again, reading the token afresh. The load hides the error view while
    // its requests run, and this button with it, so a second click cannot start another one
    // meanwhile.
    connect(retry, &QAbstractButton::clicked, this, [this] { _loadDicts(); });
    error->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addWidget(_errorView);

    _form = _buildOptionsForm();
    // The form is created as a child of the section and moves here, so that hiding the body hides
    // it too.
    _form->setParent(body);
    layout->addWidget(_form);
    return body;
}

// Creates the controls with the starting values of the state members. The option lists are still
// empty at this point; _loadDicts() fills the drop-downs later through fillDropdown().
QWidget *AdvancedOptionsWidget::_buildOptionsForm()
{
    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::optionsRowSpacing);

    auto *dropdowns = new QHBoxLayout();
    dropdowns->setSpacing(Theme::optionsColumnSpacing);
    _provinceDropdown = _buildDropdown(QStringLiteral("归属地"), _provinceOptions, _selectedProvince,
                                       &AdvancedOptionsWidget::_onProvinceChanged);
    _operatorDropdown = _buildDropdown(QStringLiteral("运营商"), _operatorOptions, _selectedOperator,
                                       &AdvancedOptionsWidget::_onOperatorChanged);
    for (QComboBox *dropdown : {_provinceDropdown, _operatorDropdown}) {
        // The caption is read back from the accessible name, so the visible and the spoken text
        // cannot differ.
        QWidget *column = captioned(dropdown->accessibleName(), dropdown, form);
        // Their own widths do not count: the two columns share the row equally.
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        dropdowns->addWidget(column, 1);
    }
    layout->addLayout(dropdowns);

    _numbersField = new QLineEdit(form);
    _numbersField->setAccessibleName(QStringLiteral("指定号码"));
    _numbersField->setPlaceholderText(QStringLiteral("多个号码用英文逗号,隔开"));
    _numbersField->setFixedHeight(Theme::optionsInputHeight);
    _numbersField->setStyleSheet(inputStyle("QLineEdit"));
    QPalette palette = _numbersField->palette();
    // inputStyle() gives no colour for the placeholder, so it is set through the palette.
    palette.setColor(QPalette::PlaceholderText, Theme::optionsInputPlaceholder);
    _numbersField->setPalette(palette);
    // textChanged fires for each change of the text: typing "12" reports "1" and then "12".
    connect(_numbersField, &QLineEdit::textChanged, this, &AdvancedOptionsWidget::onNumbersChanged);
    layout->addWidget(captioned(_numbersField->accessibleName(), _numbersField, form));

    auto *switchRow = new QHBoxLayout();
    switchRow->setContentsMargins(0, 0, 0, 0);
    const QString switchText = QStringLiteral("是否开启对接码");
    QLabel *switchLabel = TextLabel::create(switchText, Theme::optionsSwitchLabel, form);
    _connectionSwitch = new ToggleSwitch(form);
    _connectionSwitch->setAccessibleName(switchText);
    // Set before toggled is connected, so the starting value is not reported as a change.
    _connectionSwitch->setChecked(_connectionUsed);
    switchLabel->setBuddy(_connectionSwitch);
    connect(_connectionSwitch, &QAbstractButton::toggled, this, &AdvancedOptionsWidget::_onConnectionUsedChanged);
    switchRow->addWidget(switchLabel);
    switchRow->addStretch(1);
    switchRow->addWidget(_connectionSwitch);
    layout->addLayout(switchRow);
    return form;
}

// The options are copied into the items of the box, so a later change of the list shows only after
// another fillDropdown(). onChanged is a member function pointer, which lets both drop-downs share
// this code.
QComboBox *AdvancedOptionsWidget::_buildDropdown(const QString &caption, const std::vector<DictOption> &options,
                                                 const QString &selected, ChangeHandler onChanged)
{
    auto *dropdown = new QComboBox(this);
    dropdown->setAccessibleName(caption);
    dropdown->setFixedHeight(Theme::optionsInputHeight);
    dropdown->setCursor(Qt::PointingHandCursor);
    // A styled delegate lets the style sheet shape the entries of the open list.
    dropdown->setItemDelegate(new QStyledItemDelegate(dropdown));
    // Room for the chevron with padding on both sides: an icon of 16 and padding of 12 would make
    // 40. The text of the box ends before this area.
    const int arrowRoom = Theme::optionsArrowPx + 2 * Theme::optionsInputPadding;
    // The native arrow is switched off here because the label below draws its own.
    dropdown->setStyleSheet(
        inputStyle("QComboBox") +
        QStringLiteral("QComboBox:on { border-color: %1; }"
                       "QComboBox::drop-down { border: none; width: %2px; }"
                       "QComboBox::down-arrow { image: none; }"
                       "QComboBox QAbstractItemView { border: 1px solid %3; background: %4; color: %5;"
                       " selection-background-color: %6; selection-color: %7; outline: none; }"
                       "QComboBox QAbstractItemView::item { padding: %8px %9px; }")
            .arg(Colors::css(Theme::optionsInputFocus))
            .arg(arrowRoom)
            .arg(Colors::css(Theme::optionsInputBorder), Colors::css(Theme::surface),
                 Colors::css(Theme::optionsInputText), Colors::css(Theme::optionsListSelection),
                 Colors::css(Theme::brand))
            // Entries of the open list are padded like the box, half as much above and below.
            .arg(Theme::optionsInputPadding / 2)
            .arg(Theme::optionsInputPadding));

    // The chevron is an icon of our own set, laid over the right end of the box.
    auto *arrow = new QLabel(dropdown);
    const int arrowPx = Theme::optionsArrowPx;
    arrow->setPixmap(Icons::icon(Icons::Kind::ChevronDown, Theme::textSecondary).pixmap(QSize(arrowPx, arrowPx)));
    arrow->setFixedSize(arrowPx, arrowPx);
    // Lets clicks on the chevron through to the box beneath, so that they open the list too.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A layout on the box itself keeps the chevron at the right end when the box is resized.
    auto *overlay = new QHBoxLayout(dropdown);
    overlay->setContentsMargins(0, 0, Theme::optionsInputPadding, 0);
    overlay->addStretch(1);
    overlay->addWidget(arrow, 0, Qt::AlignVCenter);

    fillDropdown(dropdown, options, selected);
    // activated comes from the user only, also when the entry shown is chosen again.
    connect(dropdown, &QComboBox::activated, this, [this, dropdown, onChanged](int index) {
        // A missing index or an item without a value becomes nullopt, which the handlers ignore.
        const QVariant value = index >= 0 ? dropdown->itemData(index) : QVariant();
        (this->*onChanged)(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    return dropdown;
}

void AdvancedOptionsWidget::redraw()
{
    {
        // setChecked() would emit toggled and enter setExpanded() again. After a click the header
        // is checked already; after a call from code it is brought in line here. The inner block
        // ends the blocking straight away.
        const QSignalBlocker blocker(_header);
        _header->setChecked(_isExpanded);
    }
    _header->update();
    _body->setVisible(_isExpanded);
    _loadingView->setVisible(_isLoading);
    // Loading outranks an error, so exactly one view is chosen: the spinner while loading, the
    // error when a message is left, the form otherwise. With the body hidden none of them is seen,
    // but the choice is still kept up to date.
    const bool failed = !_isLoading && _errorMessage.has_value();
    _errorText->setText(failed ? *_errorMessage : QString());
    _errorView->setVisible(failed);
    _form->setVisible(!_isLoading && !_errorMessage);
}

// Loads both dictionaries and ends in one of two states: an error message, or new lists and an
// optionsChanged. Callers do not wait for it. Until the first co_await suspends it runs like an
// ordinary call, so the spinner is set up before control returns.
QCoro::Task<> AdvancedOptionsWidget::_loadDicts()
{
    // The widget can be destroyed while the coroutine is suspended, which does not stop the
    // coroutine. Every co_await is therefore followed by a check of this pointer before a member
    // is touched.
    QPointer<AdvancedOptionsWidget> self(this);
    const std::optional<QString> token = UserManager::currentToken;
    // Without a token no request is sent and optionsChanged stays silent; the error view with its
    // retry button shows instead.
    if (!token) {
        _errorMessage = QStringLiteral("用户未登录");
        _isLoading = false;
        redraw();
        co_return;
    }
    _isLoading = true;
    // The success path does not clear the message again, so without this reset a retry that works
    // would still show the old error.
    _errorMessage.reset();
    redraw();

    // Both requests are under way before the first answer is awaited.
    auto provincesRequest = DictApi::getProvinces(*token);
    auto operatorsRequest = DictApi::getOperators(*token);
    const ApiResult<std::vector<DictOption>> provinces = co_await provincesRequest;
    if (!self)
        co_return;
    // As both requests already run, the wait is about that of the slower one: 300 ms and 500 ms
    // take some 500, not 800.
    const ApiResult<std::vector<DictOption>> operators = co_await operatorsRequest;
    if (!self)
        co_return;

    // The provinces are judged first: when both fail, theirs is the failure shown.
    std::optional<QString> failure = failureOf(provinces, QStringLiteral("获取归属地数据失败: "));
    // One failed dictionary fails the whole load: provinces that arrived well are not stored when
    // the operators are missing.
    if (!failure)
        failure = failureOf(operators, QStringLiteral("获取运营商数据失败: "));
    if (failure) {
        // The options and selections of an earlier load stay as they are.
        AppLogger::error(QStringLiteral("加载字典失败"), *failure, kTag);
        _errorMessage = failure;
        _isLoading = false;
        redraw();
        // Announced only while the section is open, since the text is hidden otherwise. It comes
        // after redraw(), which puts the message into the label.
        if (_isExpanded) {
            QAccessibleEvent alert(_errorText, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        co_return;
    }

    // failureOf() returned nothing for both answers, so both records hold a value here.
    _provinceOptions = *provinces.record;
    _operatorOptions = *operators.record;
    _isLoading = false;
    // Refilled before redraw() shows the form. An earlier selection is shown again if its value is
    // still listed; if not, the box shows no entry, but the stored selection stays.
    fillDropdown(_provinceDropdown, _provinceOptions, _selectedProvince);
    fillDropdown(_operatorDropdown, _operatorOptions, _selectedOperator);
    redraw();
    // Carries the lists alone. province and operatorCode stay unset, because a load does not
    // change the selection.
    AdvancedOptionsChange change;
    change.provinces = _provinceOptions;
    change.operators = _operatorOptions;
    emit optionsChanged(change);
}

// Without a value the earlier selection stands and nothing is emitted. Choosing the same entry
// again is reported again, since activated fires for that too.
void AdvancedOptionsWidget::_onProvinceChanged(std::optional<QString> value)
{
    if (!value)
        return;
    // Copied before the move below, which leaves value without usable content.
    _selectedProvince = *value;
    AdvancedOptionsChange change;
    change.province = std::move(value);
    emit optionsChanged(change);
}

// Works like _onProvinceChanged(), including the order of copy and move, but the value travels as
// operatorCode.
void AdvancedOptionsWidget::_onOperatorChanged(std::optional<QString> value)
{
    if (!value)
        return;
    _selectedOperator = *value;
    AdvancedOptionsChange change;
    change.operatorCode = std::move(value);
    emit optionsChanged(change);
}

void AdvancedOptionsWidget::_onConnectionUsedChanged(bool value)
{
    _connectionUsed = value;
    AdvancedOptionsChange change;
    // Switching off is reported as an optional that holds false, which differs from an unset one,
    // meaning not changed.
    change.connectionUsed = value;
    emit optionsChanged(change);
}

void AdvancedOptionsWidget::onNumbersChanged(const QString &text)
{
    // Passed on as typed: the platform reads the list itself.
    AdvancedOptionsChange change;
    // Clearing the field sends a set but empty string, so a receiver can tell it from numbers that
    // did not change. No member stores the text; it stays in the field.
    change.numbers = text;
    emit optionsChanged(change);
}
