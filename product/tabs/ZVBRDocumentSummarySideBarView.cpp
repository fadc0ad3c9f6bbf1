/*
 * Builds the document summary's side-bar view, adding nothing to its base.
 */
#include "ZVBRDocumentSummarySideBarView.h"

ZVBRDocumentSummarySideBarView::ZVBRDocumentSummarySideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
