/*
 * Gives the line tab's tests a fixture built on LineItemEditorFixture. SetUp points the user-scope
 * settings for SettingsFile's format at a temporary folder, clears the saved column layouts and
 * installs an object presenter that records each request into shown; TearDown releases the open
 * tabs first, then removes the presenter and rights-usage connector, clears the layouts again and
 * points settings back at the generic config location. openTab keeps each tab it makes in tabs, so
 * tabs live until TearDown unless a test removes them. The free functions and static helpers read
 * menus, rows and stored lines for the assertions.
 */
#pragma once

// The line tab's fixture: the tab opened on a document, with its column layouts kept in a
// settings folder of its own, and the small readers its tests share.
#include "LineItemEditorFixture.h"

#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "Screenshots.h"
#include "SettingsFile.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditLineItemsViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemBulkEditViewController.h"
#include "ZVBRLineItemCurrencyRateViewController.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLineItemSet.h"
#include "ZVBRLineItemSetSelectionDialogController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRRightsUsageConnector.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWLineItem.h"
#include "GWProject.h"
#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolButton>

using Tab = ZVBRDocumentEditLineItemsViewController;

// Maps document type codes to readable names; any code outside the seven listed gives "?".
inline const char *typeName(unsigned type)
{
    switch (type) {
    case ZVBRDocument::Quote: return "quote";
    case ZVBRDocument::Invoice: return "invoice";
    case ZVBRDocument::Proforma: return "proforma";
    case ZVBRDocument::SalesOrder: return "sales order";
    case ZVBRDocument::SupplierOrder: return "supplier order";
    case ZVBRDocument::PackingSlip: return "packing slip";
    case ZVBRDocument::OrderAcknowledgement: return "order acknowledgement";
    }
    return "?";
}

// Separators become "-", so a whole menu layout compares as one list; a null menu gives an empty
// list.
inline QStringList titlesOf(QMenu *menu)
{
    QStringList titles;
    if (!menu)
        return titles;
    for (QAction *action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Returns the first action whose text matches exactly, or nullptr when there is none or the menu
// is null.
inline QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu ? menu->actions() : QList<QAction *>())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Returns a new QMimeData owned by the caller, holding the bytes under the tab's drag type.
inline QMimeData *payload(const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(Tab::DragType), bytes);
    return data;
}

class DocumentLineItemsTabTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        // Column layouts live in the program's settings: kept apart from other test
        // programs running at the same time.
        ASSERT_TRUE(settingsDir.isValid());
        // The path is set before clearLayouts, so the removal touches only the temporary folder.
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, settingsDir.path());
        clearLayouts();
        shown.clear();
        // The presenter captures this fixture, which is why TearDown removes it.
        ZVBRDocument::setObjectPresenter([this](const std::shared_ptr<DLPObject> &record, bool inNewTab) {
            shown.append({record, inNewTab});
        });
    }
    void TearDown() override
    {
        // Tabs go first, while the settings path and presenter still point at this test's setup.
        tabs.clear();
        ZVBRDocument::setObjectPresenter({});
        ZVBRDocument::setRightsUsageConnector(nullptr);
        clearLayouts();
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        LineItemEditorFixture::TearDown();
    }
    static void clearLayouts()
    {
        QSettings settings;
        // Removes the layout key built from AutosaveNameFormat for each type code from 1 to 7.
        for (unsigned type = 1; type <= 7; ++type)
            settings.remove(QString::fromLatin1(Tab::AutosaveNameFormat).arg(type));
    }

    // The tab on the document, its view loaded and shown.
    std::shared_ptr<Tab> openTab(const std::shared_ptr<ZVBRDocument> &document,
                                 std::weak_ptr<ZVBRDialogController> dialog = {})
    {
        auto tab = std::make_shared<Tab>(document, dialog);
        // Asking for the view loads it; loadError is read only afterwards.
        QWidget *view = tab->view();
        EXPECT_TRUE(tab->loadError().isEmpty()) << tab->loadError().toStdString();
        view->resize(980, 520);
        view->show();
        tabs.append(tab);
        return tab;
    }
    std::shared_ptr<ZVBRDocument> quoteWithLines(const QStringList &names)
    {
        auto document = documentOfType(ZVBRDocument::Quote);
        for (const QString &name : names)
            customLine(document, "6", "10")->setName(name);
        // The lines are stored before the document is handed back.
        EXPECT_TRUE(save());
        return document;
    }
    static QStringList rowNames(Tab &tab)
    {
        QStringList names;
        // Reads the text the table displays in the name column, unlike storedNames, which reads
        // the document's lines.
        for (int row = 0; row < tab.numberOfRowsInTableView(); ++row)
            names << tab.tableViewDisplayText(QStringLiteral("name"), row);
        return names;
    }
    static QStringList storedNames(ZVBRDocument &document)
    {
        QStringList names;
        for (const auto &line : document.lineItems())
            names << line->name();
        return names;
    }
    static void select(Tab &tab, std::initializer_list<int> rows)
    {
        QTableView *table = tab.tableView();
        // Any earlier selection is cleared, then each listed row is selected whole.
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    template<class T>
    static T *contentOf(const std::shared_ptr<ZVBRDialogController> &dialog)
    {
        // Gives nullptr for a null dialog or for content of another type.
        return dialog ? dynamic_cast<T *>(dialog->contentViewController().get()) : nullptr;
    }
    void useFeature(const char *identifier, bool active)
    {
        ASSERT_TRUE(ZVBRFeature::featureForID(QString::fromLatin1(identifier))->setActive(active, db->user));
    }
    static QString money(const std::shared_ptr<ZVBRDocument> &document, const Decimal &amount)
    {
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(document->currencyCode())
            .stringFromNumber(amount);
    }
    static QString money(const std::shared_ptr<ZVBRDocument> &document, const char *amount)
    {
        return money(document, D(amount));
    }
    // An inventoried product with stock at the document's warehouse.
    std::shared_ptr<ZVBRProductService> stockedProduct(const std::shared_ptr<ZVBRDocument> &document,
                                                       const char *stock)
    {
        auto made = product();
        made->setIsInventoried(true);
        // Stock is set only at the document's warehouse, so a document on another warehouse sees
        // none of it.
        made->setStockForWarehouseID(document->warehouseID(), D(stock));
        EXPECT_TRUE(save());
        return made;
    }

    // Temporary folder for the settings, removed with the fixture.
    QTemporaryDir settingsDir;
    QList<std::shared_ptr<Tab>> tabs;
    // Each record the document asked to present, with its inNewTab flag, in request order.
    QList<std::pair<std::shared_ptr<DLPObject>, bool>> shown;
};
