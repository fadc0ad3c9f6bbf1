#include "ZVBRSingleColumnProductServiceListDetailView.h"

ZVBRSingleColumnProductServiceListDetailView::ZVBRSingleColumnProductServiceListDetailView(
    QWidget *parent)
    : DLSingleColumnListDetailView(parent)
{ }
