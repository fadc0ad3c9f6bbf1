#pragma once

// The stock side of a business's years of records (see VolumeData.h): stock control on,
// three warehouses with shelf locations, stock and reorder thresholds on every stocked
// product of the catalogue (some of them below their threshold), stock moved by the
// delivered invoices and received supplier orders, and the newest sales orders and
// invoices still waiting for stock. The quotes of the won jobs are won. Also the projects
// of a third of the jobs, some of them with a retainer, and one retainer on the large job's
// project drawn by that job's unpaid invoices. Deterministic from the volume's seed.

#include "VolumeData.h"

namespace VolumeData {

// The warehouse IDs, first the default one.
QList<qint64> stockWarehouseIDs();

// Fills the stock of the records `world` holds; false with *error when a save fails.
bool fillStock(DLPObjectContext &context, const Volume &volume, World &world, QString *error);

// `count` saved stocked products named from the prefix, each with these figures at the
// default warehouse (on hand, threshold) and the supplier, for tests that need a stock
// screen's records at two sizes; empty with *error when they cannot be saved. Stock control
// must be on.
QList<std::shared_ptr<GWProductService>> addStockedProducts(DLPObjectContext &context, int count,
                                                           const QString &namePrefix, int onHand, int threshold,
                                                           const std::shared_ptr<GWOrganization> &supplier,
                                                           QString *error);

} // namespace VolumeData
