/*
 * Builds a list of one entity's records beside a tab view that holds an optional scrollable detail
 * form. The records sit in a model, filtered and sorted by a proxy, and a subclass supplies the
 * list widget. setupWithDocument must run first, and it has effect only once; several methods
 * return early until it has run. Selection changes call showRecord, which pushes the single
 * selected record, or none, into the form and tabs, and then selectionDidChange is emitted. Form
 * edits are saved at once and reported to the model. Creation and deletion are saved first, and
 * the list changes only after that succeeds.
 */
#include "DLListDetailView.h"

#include "DLDetailEditView.h"
#include "DLDocument.h"
#include "DLRecordSaving.h"
#include "DLObjectTabView.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLRecordFormatting.h"
#include "DLRecordListModel.h"
#include "Decimal.h"
#include "Interaction.h"
#include "KeyValueCoding.h"
#include "MCMenuManager.h"
#include "MCDetailEditView.h"
#include "OrderedVariantMap.h"
#include "PredicateValues.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCollator>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// A column is a map with Key, Label and Type entries; the type defaults to "text".
QVariantMap column(const char *key, const QString &label, const char *type = "text")
{
    return {{QStringLiteral("Key"), QLatin1String(key)},
            {QStringLiteral("Label"), label},
            {QStringLiteral("Type"), QLatin1String(type)}};
}

// A column that shows a form field's values the way the form does (choices by title).
QVariantMap fieldColumn(const QString &entityName, const char *key, const QString &label)
{
    // Reuses the form's field entry whose Key matches, keeping all its other entries and replacing
    // only Label. When the entity has no configuration or no such field, it falls back to a plain
    // text column.
    const QVariantMap configuration = MCDetailEditView::detailEditConfiguration().value(entityName).toMap();
    for (const QVariant &value : configuration.value(QStringLiteral("Fields")).toList()) {
        QVariantMap field = value.toMap();
        if (field.value(QStringLiteral("Key")).toString() == QLatin1String(key)) {
            field.insert(QStringLiteral("Label"), label);
            return field;
        }
    }
    return column(key, label);
}

// Sorts the list as its reader expects: text in the alphabetical order of the user's language
// (accented letters among their base letters, every script in its place), amounts, numbers
// and dates by their value; rows without a value come last. The search text finds names
// whatever their case and accents ("emile" finds "Émile"), as the host's searches do.
class RecordSortProxyModel : public QSortFilterProxyModel
{
public:
    // The collator takes the default locale at construction, so its order rules are fixed for this
    // proxy's lifetime.
    explicit RecordSortProxyModel(QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_collator(QLocale())
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    void setSearchText(const QString &text)
    {
        // The search text is trimmed and folded once here, so each row test folds only the row's
        // text. invalidateFilter then re-tests every row.
        m_search = folded(text.trimmed());
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        if (m_search.isEmpty())
            return true;
        // Only column 0 is searched. Every column list built below starts with the name column.
        const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
        return folded(index.data().toString()).contains(m_search);
    }

    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QVariant a = left.data(sortRole());
        const QVariant b = right.data(sortRole());
        const bool hasA = a.isValid() && !a.isNull();
        const bool hasB = b.isValid() && !b.isNull();
        // When either side has no value, the result is true only for a filled left and an empty
        // right, so ascending order puts empty rows last. Two empty rows compare equal, because
        // the result is false both ways.
        if (!hasA || !hasB)
            return hasA && !hasB;
        // Two date-times compare by time. A date-time against any other type falls through to the
        // later tests.
        if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
            return a.toDateTime() < b.toDateTime();
        // Numbers compare by their decimal value, so Int 9 sorts before Decimal 10, while as text
        // "10" would come first. If either conversion yields nothing, the pair is compared as
        // text.
        if (isNumber(a) && isNumber(b)) {
            const auto x = decimalFromVariant(a);
            const auto y = decimalFromVariant(b);
            if (x && y)
                return *x < *y;
        }
        // Everything else compares by its string form through the case-insensitive locale
        // collator.
        return m_collator.compare(a.toString(), b.toString()) < 0;
    }

private:
    static QString folded(const QString &text)
    {
        return PredicateValues::comparableString(text, {true, true});
    }

    static bool isNumber(const QVariant &value)
    {
        // Only Decimal, LongLong and Int count as numbers here; any other type is compared as
        // text.
        return value.metaType() == QMetaType::fromType<Decimal>()
            || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
    }

    QCollator m_collator;
    QString m_search;
};

} // namespace

DLListDetailView::DLListDetailView(QWidget *parent)
    : QWidget(parent)
{}

DLListDetailView::~DLListDetailView() = default;

QVariantList DLListDetailView::listColumnsForEntityName(const QString &entityName)
{
    if (entityName == QLatin1String("Contact"))
        return {column("name", tr("Name")), column("organization.name", tr("Organization")),
                column("title", tr("Title")), column("emailAddress", tr("E-mail")),
                column("phoneNumber", tr("Phone"))};
    if (entityName == QLatin1String("Organization"))
        return {column("name", tr("Name")), column("category.name", tr("Category")),
                column("emailAddress", tr("E-mail")), column("phoneNumber", tr("Phone"))};
    if (entityName == QLatin1String("Opportunity"))
        return {column("name", tr("Name")), fieldColumn(entityName, "opportunityStateType", tr("State")),
                fieldColumn(entityName, "probability", tr("Probability")),
                column("dueDate", tr("Forecast close"), "date"), column("assignedTo.name", tr("Assigned to"))};
    if (entityName == QLatin1String("Project"))
        return {column("name", tr("Name")), fieldColumn(entityName, "statusCode", tr("Status")),
                column("dueDate", tr("Due date"), "date"), column("opportunity.name", tr("Opportunity"))};
    // An entity not listed above gets only a name column.
    return {column("name", tr("Name"))};
}

void DLListDetailView::setupWithDocument(DLDocument *document, const QString &entityName)
{
    // m_model is created only below, so it marks that setup has already happened.
    if (m_model)
        return;
    m_document = document;
    m_entityName = entityName;
    m_model = new DLRecordListModel(this);
    m_model->setColumns(listColumnsForEntityName(entityName));
    // Without a document the model gets no context, and reloadData then fills it with an empty
    // list.
    m_model->setObjectContext(document ? document->objectContext() : nullptr);
    m_proxy = new RecordSortProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // The proxy sorts on the model's sort role rather than the shown text. With dynamic sorting
    // off, edited rows stay where they are until reloadData sorts again.
    m_proxy->setSortRole(DLRecordListModel::SortRole);
    m_proxy->setDynamicSortFilter(false);
    // The subclass builds the list widget over the proxy. Calling it here, after construction,
    // reaches the subclass override.
    m_listView = createListView(m_proxy);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setObjectName(QStringLiteral("recordList"));
    // The menu manager's actions for the selected records, on a right click.
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_listView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // A fresh menu is built from the current selection on each right click. An empty menu is
        // deleted rather than shown, and a shown one deletes itself when it closes.
        QMenu *menu = menuItemActionsMenu(this);
        if (menu->isEmpty())
            delete menu;
        else
            menu->popup(m_listView->viewport()->mapToGlobal(position));
    });

    DLPObjectContext *context = document ? document->objectContext() : nullptr;
    m_tabView = new DLObjectTabView(entityName);
    // When this returns null there is no Details tab, and no edit signal is connected.
    m_detail = DLDetailEditView::detailEditItemForConfigurationIdentifier(entityName, context);
    if (m_detail) {
        auto *scroll = new QScrollArea();
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(m_detail);
        m_tabView->addHostTabItem(QLatin1String(DetailsTabIdentifier), tr("Details"), scroll);
        connect(m_detail, &DLDetailEditView::recordEdited, this,
                [this](const std::shared_ptr<DLPObject> &record) { onRecordEdited(record); });
    }

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_listView);
    splitter->addWidget(m_tabView);
    // On resize the list keeps its width and the detail area takes the rest. The panes start at
    // the subclass's list width and 600.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({preferredListWidth(), 600});
    // Dragging the splitter can't collapse either pane to nothing.
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The first fill happens before the two handlers below are connected, so it triggers neither
    // of them.
    reloadData();
    // A record deleted and saved anywhere in the program leaves the list, and the detail area
    // stops showing it: nothing offers to work on it any more.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_displayed && m_model->rowOfRecord(m_displayed) < 0) {
            showRecord(nullptr);
            emit selectionDidChange();
        }
    });
    connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto selected = selectedObjects();
        // A record is shown only when exactly one is selected; no selection or several clear the
        // detail area.
        showRecord(selected.size() == 1 ? selected.constFirst() : nullptr);
        emit selectionDidChange();
    });
    // Making the first row current selects it under the row-selection settings above, so the first
    // record opens in the detail area.
    if (m_proxy->rowCount() > 0)
        m_listView->setCurrentIndex(m_proxy->index(0, 0));
}

QMenu *DLListDetailView::menuItemActionsMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto selected = selectedObjects();
    QStringList classNames;
    QVariantList objects;
    for (const auto &record : selected) {
        // Each selected record adds one class name, duplicates included, and its key-value wrapper
        // in the same order.
        classNames << QStringLiteral("GW") + record->entityName();
        objects << KVC::wrap(record);
    }
    const MCMenuManager &manager = MCMenuManager::sharedMenuManager();
    for (const QVariant &entry : manager.menuItemActionsForObjectClassNames(classNames)) {
        const QVariantMap action = entry.toMap();
        // Separator entries become menu separators and get no action.
        if (action.value(QString::fromLatin1(MCMenuManager::MenuItemTypeKey)).toString()
            == QLatin1String(MCMenuManager::SeparatorItemType)) {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(action.value(QString::fromLatin1(MCMenuManager::DisplayStringKey)).toString());
        item->setToolTip(action.value(QString::fromLatin1(MCMenuManager::ItemDescriptionKey)).toString());
        // Each action is validated once, when the menu is built, against the records selected at
        // that moment.
        item->setEnabled(manager.validateMenuItemAction(action, objects));
        // The action and the records are captured by value, so a later selection change doesn't
        // alter what runs. Because the menu is the context, the connection ends with the menu.
        connect(item, &QAction::triggered, menu,
                [action, objects] { MCMenuManager::sharedMenuManager().performMenuItemAction(action, objects); });
    }
    return menu;
}

QList<std::shared_ptr<DLPObject>> DLListDetailView::selectedObjects() const
{
    QList<std::shared_ptr<DLPObject>> result;
    if (!m_listView)
        return result;
    QModelIndexList rows = m_listView->selectionModel()->selectedRows();
    // selectedRows comes in the order rows were selected. Sorting by proxy row gives the visible,
    // sorted and filtered order instead. Rows that map to no record are skipped.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : std::as_const(rows)) {
        if (auto record = m_model->recordAt(m_proxy->mapToSource(index).row()))
            result << record;
    }
    return result;
}

bool DLListDetailView::selectObject(const std::shared_ptr<DLPObject> &record)
{
    // Rejects a null record, a view not yet set up, and a record of another entity.
    if (!record || !m_model || record->entityName() != m_entityName)
        return false;
    // A record the list doesn't hold triggers a fresh fetch first. If it is still missing and not
    // deleted, it is appended. A deleted record that is missing returns false.
    if (m_model->rowOfRecord(record) < 0)
        reloadData();
    int row = m_model->rowOfRecord(record);
    if (row < 0 && !record->isDeleted())
        row = m_model->appendRecord(record);
    if (row < 0)
        return false;
    QModelIndex index = m_proxy->mapFromSource(m_model->index(row, 0));
    if (!index.isValid()) { // filtered out: show everything again
        setFilterText(QString());
        index = m_proxy->mapFromSource(m_model->index(row, 0));
    }
    // Making the row current also selects it, and the selection handler then shows it in the
    // detail area.
    m_listView->setCurrentIndex(index);
    m_listView->scrollTo(index);
    return true;
}

void DLListDetailView::reloadData()
{
    if (!m_model)
        return;
    DLPObjectContext *context = m_document ? m_document->objectContext() : nullptr;
    // The selection is read before the records are replaced, because the old proxy indexes stop
    // being valid. Afterwards each record is found again and reselected if it is still present.
    const auto selected = selectedObjects();
    m_model->setRecords(context ? context->objectsForEntityNamed(m_entityName)
                                : QList<std::shared_ptr<DLPObject>>());
    // Sorting is explicit here because dynamic sorting is off.
    m_proxy->sort(0, Qt::AscendingOrder);
    for (const auto &record : selected) {
        const int row = m_model->rowOfRecord(record);
        if (row >= 0)
            m_listView->selectionModel()->select(m_proxy->mapFromSource(m_model->index(row, 0)),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A displayed record that is no longer listed is cleared. Unlike the selection handler, this
    // path emits no selectionDidChange.
    if (m_displayed && m_model->rowOfRecord(m_displayed) < 0)
        showRecord(nullptr);
}

void DLListDetailView::setFilterText(const QString &text)
{
    // The cast holds because setupWithDocument is the only place that creates m_proxy, always as a
    // RecordSortProxyModel.
    if (m_proxy)
        static_cast<RecordSortProxyModel *>(m_proxy)->setSearchText(text);
}

void DLListDetailView::showRecord(const std::shared_ptr<DLPObject> &record)
{
    // The same record, or null again, changes nothing, so repeated selection signals don't reset
    // the form.
    if (record == m_displayed)
        return;
    m_displayed = record;
    if (m_detail)
        m_detail->setModel(record);
    m_tabView->setModel(record);
}

void DLListDetailView::onRecordEdited(const std::shared_ptr<DLPObject> &record)
{
    // Saves only the edited record, in its own context. The form is then reloaded if it still
    // shows that record, and the model is told so its row updates.
    DLRecordSaving::saveChanges(record ? record->objectContext() : nullptr, {record});
    if (m_detail && m_displayed == record)
        m_detail->reloadFromModel();
    m_model->recordChanged(record);
}

std::shared_ptr<DLPObject> DLListDetailView::createNewObject()
{
    DLPObjectContext *context = m_document ? m_document->objectContext() : nullptr;
    if (!context)
        return nullptr;
    auto record = context->createObjectForEntityNamed(m_entityName, true, true);
    if (!record)
        return nullptr;
    // A record starts with a name so that it can be found in the list.
    if (record->valueForKey(QStringLiteral("name")).toString().isEmpty()
        && !record->setValueForKey(tr("New %1").arg(m_entityName), QStringLiteral("name")))
        record->setValueForKey(tr("New"), QStringLiteral("lastName"));
    // The record is saved before it enters the list. If the save fails, nullptr is returned and
    // the list is left as it was.
    if (!DLRecordSaving::saveChanges(context, {record}))
        return nullptr;
    // The filter is cleared first, so the appended row passes the filter and maps to a valid proxy
    // index.
    setFilterText(QString());
    // The row is appended to the model. With dynamic sorting off it stays there until the next
    // reload sorts the list.
    const int row = m_model->appendRecord(record);
    m_listView->setCurrentIndex(m_proxy->mapFromSource(m_model->index(row, 0)));
    m_tabView->selectTabItemWithIdentifier(QLatin1String(DetailsTabIdentifier));
    // Focus goes to the editor of the form's first field key, when the form and that editor exist.
    if (m_detail && !m_detail->fieldKeys().isEmpty()) {
        if (QWidget *editor = m_detail->editorForKey(m_detail->fieldKeys().constFirst()))
            editor->setFocus();
    }
    return record;
}

bool DLListDetailView::deleteSelectedObjects()
{
    const auto selected = selectedObjects();
    DLPObjectContext *context = m_document ? m_document->objectContext() : nullptr;
    if (selected.isEmpty() || !context)
        return false;
    // One record is named in the question; several are counted through the %n plural form.
    const QString message = selected.size() == 1
                                ? tr("Delete “%1”?").arg(DLRecordFormatting::displayName(selected.constFirst()))
                                : tr("Delete %n records?", nullptr, int(selected.size()));
    const int answer = Interaction::current().alert(Interaction::AlertStyle::Warning, message,
                                                    tr("This cannot be undone."),
                                                    {tr("Delete"), tr("Cancel")});
    // Only the first button, Delete, goes on; Cancel or any other answer deletes nothing.
    if (answer != Interaction::FirstButton)
        return false;
    // A deletion also clears the links other records hold to the deleted ones. As one action:
    // refused, the deleted records and every link it cleared are as they were, and what other
    // windows hold unsaved stays theirs, pending as before.
    if (!DLRecordSaving::saveAsOneAction(context, [&] {
            for (const auto &record : selected)
                context->deleteObject(record);
        }))
        return false;
    // The list changes only after the combined save succeeded. The detail area is then emptied.
    for (const auto &record : selected)
        m_model->removeRecord(record);
    showRecord(nullptr);
    return true;
}
