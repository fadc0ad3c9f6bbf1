#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <memory>

class QLineEdit;
class ZVBRNumberingManager;

// The "Document Numbering" panel: prefix, next number and suffix of quotes, invoices, sales
// orders, supplier orders and packing slips, and the minimum number of digits all numbers
// are padded to. Edits go to a numbering manager made each time the panel comes into view;
// they are stored when the panel is left.
class ZVBRNumberingPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    // The document types with fields here, by their outlet name's stem.
    struct TypeFields
    {
        const char *stem; // "quote": quotePrefixTextField, quoteNextNumberTextField...
        int documentType;
    };
    static const TypeFields Types[5];

    ZVBRNumberingPreferencePanel();
    ~ZVBRNumberingPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Document Numbering"); }

    void savePreferences() override;

    ZVBRNumberingManager *numberingManager() const { return m_numberingManager.get(); }
    QLineEdit *prefixTextField(int documentType);
    QLineEdit *nextNumberTextField(int documentType);
    QLineEdit *suffixTextField(int documentType);
    QLineEdit *minimumDigitsTextField();

    // Hands a field's text to the manager when it differs from what the manager holds
    // (the fields' editing-finished handler).
    void controlTextDidEndEditing(QLineEdit *field);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QLineEdit *typeField(int documentType, const char *kind);
    void reloadNumberFields();

    std::unique_ptr<ZVBRNumberingManager> m_numberingManager;
};
