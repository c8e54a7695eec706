#include "FrameWidgets.h"

TframeWidgets::TframeWidgets(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frameWidgets"));
}

void TframeWidgets::OnFrameShow() {}
void TframeWidgets::OnAccountingDataChanged() {}
void TframeWidgets::OnPreferencesChanged() {}
void TframeWidgets::OnFrameClose() {}
