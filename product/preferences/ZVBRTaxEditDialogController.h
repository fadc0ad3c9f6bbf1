#pragma once

#include "ZVBRDialogController.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class Decimal;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRTax;

// Edits a tax in a sheet: a plain tax in the form named after this class, a consolidated
// one (made of other taxes) in "ZVBRTaxConsolidatedEditWindow". Edits go into the tax as
// they happen; Save stores it, Cancel puts it back as it was and stores nothing.
class ZVBRTaxEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *ConsolidatedWindowNibName = "ZVBRTaxConsolidatedEditWindow";

    explicit ZVBRTaxEditDialogController(std::shared_ptr<ZVBRTax> tax);
    ~ZVBRTaxEditDialogController() override;
    // nullptr for no tax.
    static std::shared_ptr<ZVBRTaxEditDialogController> initForTax(std::shared_ptr<ZVBRTax> tax);

    // A rate in percent as lists show it: at most two decimals ("8.88" for 8.875).
    static QString percentText(const Decimal &wholeNumber);
    // A rate in percent as its field shows it: every decimal stored, so that a rate saved
    // again unchanged stays what it was ("8.875").
    static QString rateFieldText(const Decimal &wholeNumber);

    // After taxes were edited or made inactive: when documents that have gone out use them,
    // says that those documents keep the rates they went out with (nothing otherwise).
    static void tellDocumentsKeepingRates(const QList<std::shared_ptr<ZVBRTax>> &taxes);
    // The text of that message for the taxes' names and the number of such documents.
    static QString documentsKeepingRatesMessage(const QStringList &taxNames, qsizetype documents);

    const std::shared_ptr<ZVBRTax> &tax() const { return m_tax; }
    bool isConsolidated() const;
    // The components of a consolidated tax, as listed.
    const QList<std::shared_ptr<ZVBRTax>> &tableData() const { return m_tableData; }

    QLineEdit *nameTextField();
    QLineEdit *rateTextField();
    // Plain tax only (nullptr otherwise).
    QCheckBox *compoundedCheckBox();
    QLineEdit *registrationTextField();
    QComboBox *currencyPopUp();
    QCheckBox *isPaidCheckBox();
    QCheckBox *isCollectedCheckBox();
    // Consolidated tax only (nullptr otherwise).
    QTableView *tableView();
    // The plain active taxes a consolidated tax can take; rebuilt when the window loads.
    QMenu *addComponentMenu();

    // The rate field's text as a percentage (10 → 0.1). Text that is not a number of 0 or
    // more is refused with a message and the field shows the tax's rate again (false).
    bool takeRateField();
    void addTaxComponent(const std::shared_ptr<ZVBRTax> &component);
    // Consolidated tax: 0 pops up the add menu, 1 removes the selected component.
    void tableControlAction(int segment);
    // Takes what is still being typed, stores the tax and closes with result 1; stays open
    // when the rate is refused.
    void saveAction();
    void cancelAction();

protected:
    void windowDidLoad() override;

private:
    void takeTextFields();
    void reloadComponents();
    void rebuildAddMenu();
    QVariant componentData(int row, int column, int role) const;

    std::shared_ptr<ZVBRTax> m_tax;
    QVariantMap m_originalData;
    QList<std::shared_ptr<ZVBRTax>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
    QPointer<QMenu> m_addMenu;
    QString m_shownRateText;
};
