#pragma once

#include "screens/info_reception/info_reception_screen.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/project_list_view.h"
#include "services/number_sessions.h"
#include "support/ui.h"
#include "widgets/common/confirm_dialog.h"
#include "widgets/common/message_strip.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

// The reception page alone in a window, as the home screen shows it: the numbers belong to their
// owner, which outlives the page.
struct ReceptionPage
{
    mutable QWidget window;
    QPointer<InfoReceptionScreen> screen;

    explicit ReceptionPage(NumberSessions *numbers, QSize size = QSize(1200, 740))
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new InfoReceptionScreen(numbers);
        layout->addWidget(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    ProjectListView *list() const { return screen->findChild<ProjectListView *>(); }
    bool listShown() const { return list() && list()->isVisible(); }

    // The "获取号码" button of the row showing projects[index] (that row must be in view).
    QAbstractButton *getNumberButton(int index) const
    {
        QWidget *row = list() ? list()->rowWidget(index) : nullptr;
        return row ? row->findChild<QAbstractButton *>() : nullptr;
    }

    // The cards from top to bottom.
    QList<PhoneSessionCard *> cards() const
    {
        QList<PhoneSessionCard *> shown;
        for (PhoneSessionCard *card : screen->findChildren<PhoneSessionCard *>())
            if (card->isVisibleTo(&window))
                shown << card;
        std::sort(shown.begin(), shown.end(),
                  [](QWidget *a, QWidget *b) { return a->geometry().y() < b->geometry().y(); });
        return shown;
    }

    QString number(PhoneSessionCard *card) const { return card->session()->phoneInfo.number; }

    // Rents a number for projects[index] with its "获取号码" button and waits for its card.
    bool rent(int index) const
    {
        const auto before = cards().size();
        if (!QTest::qWaitFor([&] { return getNumberButton(index) && getNumberButton(index)->isEnabled(); }))
            return false;
        QTest::mouseClick(getNumberButton(index), Qt::LeftButton);
        return QTest::qWaitFor([&] { return cards().size() == before + 1; });
    }

    QString placeholder() const
    {
        auto *label = screen->findChild<QLabel *>(QStringLiteral("numberPlaceholder"));
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }

    bool shows(const QString &text) const { return Ui::visibleTexts(&window).contains(text); }

    QString strip() const
    {
        MessageStrip *strip = MessageStrip::current(&window);
        return strip ? strip->text() : QString();
    }

    MessageStrip::Kind stripKind() const { return MessageStrip::current(&window)->kind(); }

    // The confirmation now open (one that is closing no longer counts).
    ConfirmDialog *dialog() const
    {
        const auto dialogs = window.findChildren<ConfirmDialog *>();
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
            if ((*it)->isVisible() && (*it)->isEnabled() && (*it)->confirmButton()->isEnabled())
                return *it;
        return nullptr;
    }

    // No card has a code query out.
    // No code query and no release or blacklist of any card is out.
    bool idle() const
    {
        const auto shown = cards();
        return std::none_of(shown.begin(), shown.end(), [](PhoneSessionCard *card) {
            return card->session()->queryInFlight || card->session()->isOperationOut();
        });
    }

    // Presses the dialog button called text in the confirmation now open.
    bool answerDialog(const QString &text)
    {
        ConfirmDialog *dialog = this->dialog();
        if (!dialog)
            return false;
        QAbstractButton *button = Ui::find<QAbstractButton>(dialog, text);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    QString dialogMessage() const
    {
        ConfirmDialog *dialog = this->dialog();
        return dialog ? Ui::visibleTexts(dialog).join(QLatin1Char('|')) : QString();
    }
};
