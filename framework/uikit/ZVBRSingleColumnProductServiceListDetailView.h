#pragma once

#include "DLSingleColumnListDetailView.h"

// The host's single-column list-detail view prepared for products and services: it never
// reports a selection; everything else, the host's observation of the list included, is
// the host's own.
class ZVBRSingleColumnProductServiceListDetailView : public DLSingleColumnListDetailView
{
    Q_OBJECT
public:
    explicit ZVBRSingleColumnProductServiceListDetailView(QWidget *parent = nullptr);

    QList<std::shared_ptr<DLPObject>> selectedObjects() const override { return {}; }
};
