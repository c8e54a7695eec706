#include "FrameTransSmry.h"

TframeTransSmry::TframeTransSmry(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frameTransSmry"));
}

void TframeTransSmry::OnFrameShow() {}
void TframeTransSmry::OnAccountingDataChanged() {}
