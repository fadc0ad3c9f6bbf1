#pragma once

#include "DLPObjectAccessors.h"

class GWEstimate;
class GWOpportunity;
class GWProductService;

// A line of an estimate (or of an opportunity). The host keeps one unit's cost and profit
// in the primary currency and derives, exactly and without rounding:
//   salePrice         = costOfGoods + profit
//   discountInDollars = salePrice × units × discount ÷ 100   (discount is a percentage)
//   total             = salePrice × units − discountInDollars
// Setting salePrice keeps the cost and sets profit = salePrice − costOfGoods.
class GWLineItem : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(lineItemID, "lineItemID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_DECIMAL(units, setUnits, "units")
    DLP_DECIMAL(discount, setDiscount, "discount")
    DLP_TEXT(idCode, setIdCode, "idCode")
    DLP_INTEGER(typeCode, setTypeCode, "typeCode")
    DLP_TEXT(modelCode, setModelCode, "modelCode")
    DLP_TEXT(sku, setSku, "sku")
    DLP_TEXT(upc, setUpc, "upc")
    DLP_TEXT(accountNumber, setAccountNumber, "accountNumber")
    DLP_DECIMAL(costOfGoods, setCostOfGoods, "costOfGoods")
    DLP_DECIMAL(profit, setProfit, "profit")
    DLP_BOOL(useTax1Bool, setUseTax1Bool, "useTax1")
    DLP_DECIMAL(tax1, setTax1, "tax1")
    DLP_BOOL(useTax2Bool, setUseTax2Bool, "useTax2")
    DLP_DECIMAL(tax2, setTax2, "tax2")
    DLP_INTEGER(orderIndex, setOrderIndex, "orderIndex")

    Decimal salePrice() const;
    void setSalePrice(const Decimal &price);
    Decimal discountInDollars() const;
    Decimal total() const;

    DLP_KEY(estimateID, "estimateID")
    DLP_TO_ONE_DECL(GWEstimate, estimate, setEstimate)
    DLP_TO_ONE_DECL(GWOpportunity, opportunity, setOpportunity)
    DLP_KEY(productServiceID, "productServiceID")
    void setProductServiceID(const QVariant &id) { setStoredValue(QStringLiteral("productServiceID"), id); }
    DLP_TO_ONE_DECL(GWProductService, productService, setProductService)

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    bool setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled) override;
    void setupInitialValues() override;
};

using GWLineItemPtr = std::shared_ptr<GWLineItem>;
