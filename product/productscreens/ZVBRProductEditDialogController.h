#pragma once

#include "ZVBRDialogController.h"

#include <QString>
#include <memory>

class ZVBRProductService;

// The product editor dialog for one product. For now a window titled with the product's
// name that remembers which tab it was asked to show; the editor's tabs come later.
class ZVBRProductEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditDialogController(std::shared_ptr<ZVBRProductService> product);
    static std::shared_ptr<ZVBRProductEditDialogController>
    initWithProduct(std::shared_ptr<ZVBRProductService> product);

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    // Selects the tab with that identifier (an empty identifier when none is given).
    void showTabViewWithIdentifier(const QString &identifier);
    QString selectedTabIdentifier() const { return m_selectedTabIdentifier; }

private:
    std::shared_ptr<ZVBRProductService> m_product;
    QString m_selectedTabIdentifier;
};
