#pragma once

#include "ZVBRDialogController.h"

#include <QList>
#include <QString>
#include <memory>

class GWProductService;
class ZVBRProductService;
class ZVBRProductServiceSelectionHandler;

// The product chooser. Stands in for the full dialog: it keeps the handler, the filter and
// the host products to choose from, and hands a selection to the handler.
class ZVBRProductServiceSelectionDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    // `handler` is not owned and must outlive the dialog; a null predicate lists every product.
    ZVBRProductServiceSelectionDialogController(ZVBRProductServiceSelectionHandler *handler,
                                                const QString &predicateString = QString());

    ZVBRProductServiceSelectionHandler *handler() const { return m_handler; }
    QString predicateString() const { return m_predicateString; }

    // Every host product of the signed-in database, by name ascending.
    void refreshProductData();
    QList<std::shared_ptr<GWProductService>> productData() const { return m_products; }

    // What the action button does with the chosen products.
    void performActionWithSelection(const QList<std::shared_ptr<ZVBRProductService>> &selection);

private:
    ZVBRProductServiceSelectionHandler *m_handler;
    QString m_predicateString;
    QList<std::shared_ptr<GWProductService>> m_products;
};
