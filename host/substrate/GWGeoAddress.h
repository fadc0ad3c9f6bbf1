#pragma once

#include "DLPObjectAccessors.h"

class GWContact;
class GWOrganization;

// A postal address of a person or an organisation.
class GWGeoAddress : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(gAddressID, "gAddressID")
    DLP_TEXT(street, setStreet, "street")
    DLP_TEXT(city, setCity, "city")
    DLP_TEXT(state, setState, "state")
    DLP_TEXT(postcode, setPostcode, "postcode")
    DLP_TEXT(country, setCountry, "country")
    DLP_KEY(labelID, "labelID")
    void setLabelID(const QVariant &value) { setStoredValue(QStringLiteral("labelID"), value); }
    DLP_BOOL(isDefault, setIsDefault, "isDefault")

    // Some field holds more than blanks.
    bool hasContent() const;

    DLP_TO_ONE_DECL(GWContact, contact, setContact)
    DLP_TO_ONE_DECL(GWOrganization, organization, setOrganization)

    // The default address among `addresses`: the first flagged default, else the first.
    static std::shared_ptr<GWGeoAddress> defaultAmong(const QList<std::shared_ptr<GWGeoAddress>> &addresses);
    static QList<std::shared_ptr<GWGeoAddress>> withContent(const QList<std::shared_ptr<GWGeoAddress>> &addresses);

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
};

using GWGeoAddressPtr = std::shared_ptr<GWGeoAddress>;
