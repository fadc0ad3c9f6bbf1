#include "ZVBRMultiColumnProductServiceListDetailView.h"

ZVBRMultiColumnProductServiceListDetailView::ZVBRMultiColumnProductServiceListDetailView(
    QWidget *parent)
    : DLMultiColumnListDetailView(parent)
{ }
