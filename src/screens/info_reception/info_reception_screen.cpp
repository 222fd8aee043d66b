#include "screens/info_reception/info_reception_screen.h"

InfoReceptionScreen::InfoReceptionScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InfoReceptionScreen"));
}
