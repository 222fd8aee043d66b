/*
 * Provides an amount field whose text is cut down to a plain decimal number while it is edited.
 * AmountInput installs AmountFilter as its validator, so QLineEdit passes edits through validate()
 * before it reports them. The prefix is painted over the widget and is no part of text().
 */
#include "screens/recharge/amount_input.h"

#include "screens/recharge/recharge_style.h"
#include "utils/theme.h"

#include <QPainter>
#include <QRegularExpression>

QString AmountFilter::filtered(const QString &text)
{
    // Without the Unicode option, \d takes the ASCII digits only.
    static const QRegularExpression leading(QStringLiteral("^\\d+\\.?\\d{0,2}"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

// Corrects the text in place instead of refusing it; Invalid would make QLineEdit undo the whole
// edit. Typing "a" inside "12" gives "1a2" with the cursor at 2, which becomes "1" with the cursor
// at 1.
QValidator::State AmountFilter::validate(QString &input, int &position) const
{
    const QString kept = filtered(input);
    if (kept != input) {
        input = kept;
        position = qMin(position, int(kept.size()));
    }
    // What is kept is always taken; the amount's range is the page's business.
    return Acceptable;
}

AmountInput::AmountInput(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new AmountFilter(this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setFixedHeight(Theme::rechargeFieldHeight);
    QFont inputFont = font();
    inputFont.setPixelSize(Theme::rechargeFieldPx);
    setFont(inputFont);
    // Measured with the font set just above, so it has to come after setFont().
    setTextMargins(prefixWidth(), 0, 0, 0);
    // The focused border is 1 px thicker and its padding 1 px smaller, so the text does not shift
    // when the focus comes.
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: %2px; padding: 0 %3px;"
                                 " background: %4; color: %5; }"
                                 "QLineEdit:focus { border: 2px solid %6; padding: 0 %7px; }")
                      .arg(Theme::rechargeFieldBorder.name())
                      .arg(Theme::rechargeFieldRadius)
                      .arg(Theme::rechargeFieldPadding)
                      .arg(Theme::surface.name(), Theme::text.name(), Theme::rechargeFieldFocus.name())
                      .arg(Theme::rechargeFieldPadding - 1));
}

int AmountInput::prefixWidth() const
{
    return fontMetrics().horizontalAdvance(prefix());
}

void AmountInput::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    // The prefix sits in the left text margin, on the text's base line.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Theme::rechargePrefixText);
    const QRect contents = rect().adjusted(Theme::rechargeFieldPadding, 0, 0, 0);
    painter.drawText(QRect(contents.left(), 0, prefixWidth(), height()), Qt::AlignVCenter | Qt::AlignLeft, prefix());
}
