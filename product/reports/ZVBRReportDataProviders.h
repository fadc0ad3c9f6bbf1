#pragma once

#include <QVariantMap>
#include <functional>
#include <memory>

class MCReportWrapper;

// Report pages get their data while they are merged: the data providers of ZVBRLocalHelper
// are merge functions that a page calls by name, e.g.
//
//     {{#each agedDebtorsReportData() as group}} … {{/each}}
//     {{#each salesSummaryDataWithSourceListID(timeframe.sourceListID, timeframe.startDate,
//                                              timeframe.endDate) as invoice}} … {{/each}}
//
// They answer plain dictionaries (records as {"name", "entity", "id", "link"}, money as
// Decimals with a "...String" text beside them). They run on the merging thread, over the
// object context it has in scope: the report viewer's merges on its workers, each with a
// context of its own (ZVBRMergeOperation), so a page that reads for seconds never holds
// up the window; a merge on the window thread reads the signed-in context.

// Registers the functions with the merge engine; idempotent. Done at class registration.
void zvbrRegisterReportDataProviders();

// For tests: called on the thread a data function runs on, with its name, before it
// reads (nullptr: none).
void zvbrSetReportDataProviderProbe(std::function<void(const QString &name)> probe);

// Adds to a page's merge dictionary what pages read besides the viewer's own keys:
// "defaults" (the report's stored defaults), "timeframe" ("mode", "startDate", "endDate",
// "sourceListID", "hasTimeframe": the stored choice, or the last 14 days when the report
// needs a time frame and none is stored), "today", "primaryCurrencyCode" and
// "primaryCurrencyFormatter" (for the filter "format:primaryCurrencyFormatter"). Call on
// the main thread when building the dictionary.
void zvbrAddReportDataProviders(QVariantMap &mergeObject, const std::shared_ptr<MCReportWrapper> &wrapper);

// The link that opens a record from a page: "daylite://Command=ShowObject&Entity=<entity>&ID=<pk>".
QString zvbrShowObjectLink(const QString &entityName, qint64 primaryKey);
