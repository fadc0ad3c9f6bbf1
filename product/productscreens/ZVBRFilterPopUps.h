#pragma once

#include <QString>
#include <optional>

class QComboBox;

// The filter pop-ups the product screens share: a first item that means "any" (no
// represented object), a separator, then the records.
class ZVBRFilterPopUps
{
public:
    // The supplier organisations; only the first item while no supplier category is chosen
    // (a screen that opens by itself does not nag about the setting).
    static void fillSupplierPopUp(QComboBox *popUp, const QString &anyTitle);
    static void fillWarehousePopUp(QComboBox *popUp, const QString &anyTitle);
    static void fillProductGroupingPopUp(QComboBox *popUp, const QString &anyTitle);
    // The chosen record's ID (its tag); none for the first item.
    static std::optional<qint64> selectedID(const QComboBox *popUp);
};
