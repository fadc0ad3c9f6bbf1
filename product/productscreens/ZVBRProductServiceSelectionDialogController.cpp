#include "ZVBRProductServiceSelectionDialogController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWProductService+ZVBR.h"
#include "GWProductService.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "NSString+ZVKF.h"
#include "Predicate.h"
#include "PopUpButton+ZVBR.h"
#include "Window+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRKeyedTableModel.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionHandler.h"
#include "ZVBRRefusedSave.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {

} // namespace

ZVBRProductServiceSelectionDialogController::ZVBRProductServiceSelectionDialogController(
    ZVBRProductServiceSelectionHandler *handler, const QString &predicateString)
    : m_handler(handler)
    , m_predicateString(predicateString)
{}

ZVBRProductServiceSelectionDialogController::~ZVBRProductServiceSelectionDialogController() = default;

void ZVBRProductServiceSelectionDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_searchField = outlet<QLineEdit>(QStringLiteral("searchField"));
    m_groupingPopUp = outlet<QComboBox>(QStringLiteral("groupingPopUp"));
    m_selectButton = outlet<QPushButton>(QStringLiteral("selectButton"));
    auto *add = outlet<QToolButton>(QStringLiteral("tableControlAdd"));
    auto *remove = outlet<QToolButton>(QStringLiteral("tableControlRemove"));

    m_model = new ZVBRKeyedTableModel(
        {{QStringLiteral("name"), QStringLiteral("Name")},
         {QStringLiteral("idCode"), QStringLiteral("ID code")},
         {QStringLiteral("details"), QStringLiteral("Description")}},
        [this] { return int(m_tableData.size()); },
        [this](int row, const QString &identifier) {
            return row < m_tableData.size() ? m_tableData.at(row)->valueForKey(identifier) : QVariant();
        },
        {}, this);
    // The form lets several products be chosen; a handler may ask for one only.
    zvbrSetUpTable(m_tableView, m_model, true, 0);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { selectButtonAction(); });
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { checkSelectButtonStatus(); });

    const bool mayEdit = ZVBRLocalHelper::currentUserCanEditProducts();
    add->setEnabled(mayEdit);
    remove->setEnabled(mayEdit);
    zvbrConnectTableControl(add, remove, [this](int segment) { tableControlAction(segment); });

    zvbrSetStayOnTop(windowIfLoaded(), true);
    m_groupingPopUp->clear();
    zvbrAddPopUpItem(m_groupingPopUp, QStringLiteral("None"));
    zvbrAddPopUpSeparator(m_groupingPopUp);
    for (const auto &grouping : ZVBRProductGrouping::activeProductGroupings()) {
        const auto id = grouping->groupingID();
        const int index = zvbrAddPopUpItem(m_groupingPopUp, grouping->name().isNull() ? QStringLiteral("") : grouping->name(),
                                           id ? QVariant(*id) : QVariant());
        if (id && m_filteredGroupingID.isValid() && m_filteredGroupingID.toLongLong() == *id)
            m_groupingPopUp->setCurrentIndex(index);
    }
    connect(m_groupingPopUp, &QComboBox::activated, this,
            [this] { setFilteredGroupingID(zvbrSelectedRepresentedObject(m_groupingPopUp)); });
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { setFilteredString(text); });
    connect(m_selectButton, &QPushButton::clicked, this, [this] { selectButtonAction(); });
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this, [this] { cancel(); });

    refreshProductData();
    if (m_handler) {
        const QString title = m_handler->zvbrProductServiceSelectionHandlerActionName();
        if (!title.isEmpty())
            m_selectButton->setText(title);
        // A handler that does not say leaves the form's own mode.
        if (const auto multiple = m_handler->zvbrProductServiceSelectionHandlerAllowsMultipleSelections())
            m_tableView->setSelectionMode(*multiple ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
    }
    m_searchField->setFocus();
}

QTableView *ZVBRProductServiceSelectionDialogController::tableView()
{
    window();
    return m_tableView;
}

QLineEdit *ZVBRProductServiceSelectionDialogController::searchField()
{
    window();
    return m_searchField;
}

QComboBox *ZVBRProductServiceSelectionDialogController::groupingPopUp()
{
    window();
    return m_groupingPopUp;
}

QPushButton *ZVBRProductServiceSelectionDialogController::selectButton()
{
    window();
    return m_selectButton;
}

void ZVBRProductServiceSelectionDialogController::refreshProductData()
{
    m_products.clear();
    if (DLPObjectContext *context = ZVBRHelper::objectContext()) {
        m_products = context->objects<GWProductService>(QStringLiteral("ProductService"));
        filterByPredicate();
        std::stable_sort(m_products.begin(), m_products.end(), [](const auto &a, const auto &b) {
            return a->name().localeAwareCompare(b->name()) < 0;
        });
    }
    refreshTableDataFilters();
}

// The opener's filter (sold products for a sale, bought ones for a supplier order) reads the
// plug-in's own product data, so it is evaluated on each product rather than in the fetch.
void ZVBRProductServiceSelectionDialogController::filterByPredicate()
{
    if (m_predicateString.isEmpty())
        return;
    const PredicateParseResult parsed = Predicate::parse(m_predicateString);
    if (!parsed.predicate) {
        HLOG(QStringLiteral("error: %1").arg(parsed.error));
        return;
    }
    m_products.removeIf([&](const std::shared_ptr<GWProductService> &record) {
        const auto product = ZVBRProductService::initWithProductService(record);
        return !product || !parsed.predicate->matches(KVC::wrap(product));
    });
}

void ZVBRProductServiceSelectionDialogController::refreshTableDataFilters()
{
    QList<std::shared_ptr<GWProductService>> rows;
    const QString search = zvkfFoldedForSearch(m_filteredString);
    bool groupingOK = false;
    const qint64 groupingID = m_filteredGroupingID.toLongLong(&groupingOK);
    for (const auto &product : m_products) {
        if (m_filteredGroupingID.isValid() && groupingOK && zvbrProductGroupingID(product) != groupingID)
            continue;
        if (!search.isEmpty() && !zvkfFoldedForSearch(product->name()).contains(search) && !zvkfFoldedForSearch(product->idCode()).contains(search)
            && !zvkfFoldedForSearch(product->details()).contains(search))
            continue;
        rows.append(product);
    }
    m_tableData = rows;
    if (m_model)
        m_model->reload();
    checkSelectButtonStatus();
}

void ZVBRProductServiceSelectionDialogController::setFilteredGroupingID(const QVariant &groupingID)
{
    m_filteredGroupingID = groupingID;
    refreshTableDataFilters();
}

void ZVBRProductServiceSelectionDialogController::setFilteredString(const QString &text)
{
    m_filteredString = text;
    refreshTableDataFilters();
}

void ZVBRProductServiceSelectionDialogController::checkSelectButtonStatus()
{
    if (m_selectButton)
        m_selectButton->setEnabled(!zvbrSelectedRows(m_tableView).isEmpty());
}

void ZVBRProductServiceSelectionDialogController::selectRows(const QList<int> &rows)
{
    window();
    m_tableView->clearSelection();
    for (int row : rows)
        m_tableView->selectionModel()->select(m_model->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    checkSelectButtonStatus();
}

QList<std::shared_ptr<GWProductService>> ZVBRProductServiceSelectionDialogController::selectedProducts()
{
    QList<std::shared_ptr<GWProductService>> products;
    for (int row : zvbrSelectedRows(tableView())) {
        if (row < m_tableData.size())
            products.append(m_tableData.at(row));
    }
    return products;
}

void ZVBRProductServiceSelectionDialogController::selectButtonAction()
{
    if (!m_handler) {
        if (!selectedProducts().isEmpty())
            closeWithResult(1);
        return;
    }
    QList<std::shared_ptr<ZVBRProductService>> selection;
    for (const auto &record : selectedProducts()) {
        if (auto product = ZVBRProductService::initWithProductService(record))
            selection.append(product);
    }
    if (selection.isEmpty())
        return;
    performActionWithSelection(selection);
}

void ZVBRProductServiceSelectionDialogController::closeSelector()
{
    m_handler = nullptr;
    close();
}

void ZVBRProductServiceSelectionDialogController::performActionWithSelection(
    const QList<std::shared_ptr<ZVBRProductService>> &selection)
{
    if (!m_handler)
        return;
    m_handler->zvbrHandleProductSelection(selection);
    // 1 tells an opener without a handler to read the selection; a handler has had it.
    if (m_handler->zvbrProductServiceSelectionHandlerClosesOnSelection())
        closeWithResult(0);
}

void ZVBRProductServiceSelectionDialogController::tableControlAction(int segment)
{
    window();
    if (segment == 0) {
        const auto product = ZVBRProductService::newProductService();
        if (!product)
            return;
        refreshProductData();
        std::weak_ptr<WindowController> weakSelf = weak_from_this();
        product->showEditDialogWithTabViewIdentifier(QString(), [weakSelf](qint64) {
            if (auto self = std::static_pointer_cast<ZVBRProductServiceSelectionDialogController>(weakSelf.lock()))
                self->refreshProductData();
        });
    } else if (segment == 1) {
        const auto records = selectedProducts();
        if (records.isEmpty())
            return;
        const auto answer = zvbrRunAlert(
            zvbrAlertWithMessage(QString::fromLatin1(DeleteQuestion), {QStringLiteral("Delete"), QStringLiteral("Cancel")}));
        if (answer.button != Interaction::FirstButton)
            return;
        {
            // Several products deleted are one action: a refusal is told once.
            ZVBRRefusalTelling telling;
            for (const auto &record : records) {
                // A product refused has told the user, and stays listed.
                if (auto product = ZVBRProductService::initWithProductService(record))
                    (void)product->deleteProductService();
            }
        }
        refreshProductData();
    }
}
