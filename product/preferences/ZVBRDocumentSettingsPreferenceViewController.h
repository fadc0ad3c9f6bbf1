#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QStringList>
#include <QVariantMap>

class QLineEdit;

// The "Document Settings" panel: how long quotes stay valid, when invoices fall due, and to
// how many places unit prices and currency rates are rounded. The four numbers live in the
// shared settings dictionary; they are written when the panel is left, an empty field as
// its default.
class ZVBRDocumentSettingsPreferenceViewController : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    ZVBRDocumentSettingsPreferenceViewController();
    ~ZVBRDocumentSettingsPreferenceViewController() override;

    static QString preferencePanelTitle() { return QStringLiteral("Document Settings"); }

    void savePreferences() override;

    const QVariantMap &preferenceData() const { return m_preferenceData; }
    QLineEdit *quoteDaysTextField();
    QLineEdit *invoiceDaysTextField();
    QLineEdit *unitPriceRoundingTextField();
    QLineEdit *currencyRateRoundingTextField();

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    struct Field;
    static const Field Fields[4];
    QLineEdit *field(const Field &field);

    QVariantMap m_preferenceData;
    // What each field showed when the panel appeared: a field still showing it was not
    // changed by this user.
    QStringList m_shownTexts;
    // Nothing is written before the stored values were shown: empty fields would otherwise
    // overwrite them with the defaults.
    bool m_shown = false;
};
