/*
 * Supplies difficult sample texts and works out what a user or a screen reader gets from a widget.
 * readable() and readableToolTip() run text through QTextDocument when Qt would read it as rich
 * text; labelShowing() searches a widget tree with them and accessibleText().
 */
#include "outside_text.h"

#include <QAccessible>
#include <QTextDocument>

namespace OutsideText {

QList<Row> rows()
{
    return {
        {"markup and an image", QStringLiteral("<b>bold</b><img src=x width=4000>")},
        {"a comment", QStringLiteral("看得见<!-- 藏起来 -->的")},
        {"entities", QStringLiteral("&lt;b&gt; &amp;amp; &#x41;&nbsp;")},
        {"a link", QStringLiteral("<a href=\"https://example.invalid\">点我</a>")},
        {"a long line without spaces", QString(400, QLatin1Char('W')), true},
        {"right-to-left marks", QStringLiteral("\u202Eabc\u202C\u200F123\u200E")},
    };
}

QString readable(const QLabel *label)
{
    const QString text = label->text();
    // AutoText is decided by Qt's own guess: "<b>bold</b>" reads as "bold", while "a < b" comes
    // back unchanged.
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString readableToolTip(const QWidget *widget)
{
    const QString tip = widget->toolTip();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QLabel *labelShowing(QWidget *root, const QString &text)
{
    const auto labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        // Visibility is judged relative to the window, so a window not yet shown does not hide its
        // labels.
        if (!label->isVisibleTo(root->window()))
            continue;
        if (readable(label).contains(text))
            return label;
        const bool cut = label->text().endsWith(QChar(0x2026));
        // A label ending in "…" counts only if tooltip and accessible text both hold the whole
        // text.
        if (cut && readableToolTip(label).contains(text) && accessibleText(label).contains(text))
            return label;
    }
    return nullptr;
}

QString accessibleText(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    if (!interface)
        return {};
    return interface->text(QAccessible::Name) + QLatin1Char('\n') + interface->text(QAccessible::Description);
}

} // namespace OutsideText
