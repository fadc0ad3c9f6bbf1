/*
 * Declares the catalogue item: stored codes, prices and extras, a derived sale price, links to an
 * image, a comment and line items, and overrides for computed keys and defaults.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWLargeData;
class GWLineItem;
class GWResourceLargeData;

// A product (type code 2) or service (type code 3) of the catalogue. Like a line item it
// keeps one unit's cost and profit; salePrice = costOfGoods + profit.
class GWProductService : public DLPObject
{
public:
    using DLPObject::DLPObject;

    // Values start at 2. isProduct and isService compare the stored code with these, so any other
    // code is neither.
    enum TypeCode { Product = 2, Service = 3 };

    DLP_KEY(productServiceID, "productServiceID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_INTEGER(typeCode, setTypeCode, "typeCode")
    bool isProduct() const { return typeCode() == Product; }
    bool isService() const { return typeCode() == Service; }
    DLP_TEXT(idCode, setIdCode, "idCode")
    DLP_TEXT(modelCode, setModelCode, "modelCode")
    DLP_TEXT(sku, setSku, "sku")
    DLP_TEXT(upc, setUpc, "upc")
    DLP_TEXT(accountNumber, setAccountNumber, "accountNumber")
    DLP_DECIMAL(units, setUnits, "units")
    DLP_DECIMAL(costOfGoods, setCostOfGoods, "costOfGoods")
    DLP_DECIMAL(profit, setProfit, "profit")
    Decimal salePrice() const;
    // Writes profit, not a stored price, and leaves cost of goods unchanged.
    void setSalePrice(const Decimal &price);
    DLP_BOOL(active, setActive, "active")
    // extra1 ... extra5.
    QString extra(int number) const;
    // Reads and writes go through the same numbered extra key, as plain text.
    void setExtra(int number, const QString &value);
    DLP_DATE(extraDate1, setExtraDate1, "extraDate1")

    DLP_TO_ONE_DECL(GWResourceLargeData, image, setImage)
    DLP_TO_ONE_DECL(GWLargeData, comment, setComment)
    DLP_TO_MANY_DECL(GWLineItem, lineItems)

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    // Makes salePrice writable by key.
    bool setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled) override;
    void setupInitialValues() override;
};

using GWProductServicePtr = std::shared_ptr<GWProductService>;
