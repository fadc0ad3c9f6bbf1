#pragma once

#include "DLMultiColumnListDetailView.h"

// The host's multi-column list-detail view prepared for products and services: it never
// reports a selection; everything else, the host's observation of the list included, is
// the host's own.
class ZVBRMultiColumnProductServiceListDetailView : public DLMultiColumnListDetailView
{
    Q_OBJECT
public:
    explicit ZVBRMultiColumnProductServiceListDetailView(QWidget *parent = nullptr);

    QList<std::shared_ptr<DLPObject>> selectedObjects() const override { return {}; }
};
