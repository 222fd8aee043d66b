#pragma once

#include "models/connection_model.h"

#include <QWidget>

class ConnectionOfferCell;
class CustomButton;
class QHBoxLayout;

// One connection code as a row of the table on the "专属对接" page: project (a copy button),
// price, operators and origins, segment and type, card supply, creation time, and the join button.
// The row is named for assistive technology by its project and code.
class ConnectionOfferRow : public QWidget
{
    Q_OBJECT

public:
    // createdText: the creation time as the page shows it.
    ConnectionOfferRow(const ConnectionCode &connection, const QString &createdText, QWidget *parent = nullptr);

    QString code() const { return _code; }
    ConnectionOfferCell *codeCell() const { return _codeCell; }
    CustomButton *joinButton() const { return _joinButton; }

    // The seven columns shared by the rows and the column header: the layout of owner, and one cell
    // (column 0 to 6) added to it. The six titled columns share the width by Theme::exclusiveShares;
    // the last one is Theme::exclusiveActionWidth wide.
    static QHBoxLayout *createColumns(QWidget *owner);
    static void addCell(QHBoxLayout *columns, int column, QWidget *cell);

signals:
    // The project cell was pressed: copy the code.
    void copyRequested(const QString &code);
    // "加入对接" was pressed (never for a joined code).
    void joinRequested();

private:
    QString _code;
    ConnectionOfferCell *_codeCell = nullptr;
    CustomButton *_joinButton = nullptr;
};
