#pragma once

#include "DLMWDualListContentView.h"

// The host's dual list prepared for products and services; as configured it lists host
// organisations in the host's organisation layouts, switchable between one and many columns.
class ZVBRDualListProductServiceContentView : public DLMWDualListContentView
{
    Q_OBJECT
public:
    explicit ZVBRDualListProductServiceContentView(QWidget *parent = nullptr);

    bool supportsViewModeSwitching() const override { return true; }
    bool supportsSummaryView() const override { return false; }
    // Two segments: 0 the single-column list, 1 the multi-column one.
    int setupViewModeSwitcher(QTabBar *control) override;
    void viewModeSegmentedControlDidChange(QTabBar *sender) override;
    // The host's organisation layouts when the host has them, else its plain ones.
    QString singleColumnListDetailViewClass() const override;
    QString multiColumnListDetailViewClass() const override;
    QString entityNameForIdentifier() const override { return QStringLiteral("Organization"); }
    QStringList initialAttributeNames() const override;
};
