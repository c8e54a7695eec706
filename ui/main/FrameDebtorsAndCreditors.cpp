#include "FrameDebtorsAndCreditors.h"

TframeDebtorsAndCreditors::TframeDebtorsAndCreditors(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frameDebtorsAndCreditors"));
}

void TframeDebtorsAndCreditors::OnFrameShow() {}
void TframeDebtorsAndCreditors::RefreshAllGrids() {}
