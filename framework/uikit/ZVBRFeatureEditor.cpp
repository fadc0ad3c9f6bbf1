/*
 * Shows every registered feature, sorted by identifier, beside a table of users. Choosing a
 * feature row hands that feature to the user model, which then shows one on/off switch per user.
 * The window form is loaded on demand. windowDidLoad builds both models and connects the feature
 * table's current-row changes to selectFeatureAtRow.
 */
#include "ZVBRFeatureEditor.h"

#include "TableView+ZVBR.h"
#include "ZVBRFeature.h"
#include "ZVBRFeatureUserTableModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

ZVBRFeatureEditor::ZVBRFeatureEditor()
    : ZVBRDialogController(QStringLiteral("ZVKFFeatureEditor"))
{}

std::shared_ptr<ZVBRFeatureEditor> ZVBRFeatureEditor::featureEditor()
{
    // The editor is created as a shared object, as dialog controllers need in order to keep
    // themselves alive while running.
    return std::make_shared<ZVBRFeatureEditor>();
}

void ZVBRFeatureEditor::show()
{
    // No completion is given, so the result of closing the editor is not used.
    runWindow(nullptr);
}

QTableView *ZVBRFeatureEditor::featureTable()
{
    // The window is asked for first, and its value is ignored, so that the form is loaded before
    // its outlet is looked up.
    window();
    return outlet<QTableView>(QStringLiteral("featureTable"));
}

QTableView *ZVBRFeatureEditor::userTable()
{
    window();
    return outlet<QTableView>(QStringLiteral("userTable"));
}

void ZVBRFeatureEditor::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    // The editor is the model's parent, so the model lives as long as the editor.
    m_featureModel = new QStandardItemModel(this);
    m_featureModel->setHorizontalHeaderLabels({QStringLiteral("Feature"), QStringLiteral("Description")});
    // Table rows and m_featureIDs are filled in this same sorted order, so a row number maps
    // straight back to its identifier in selectFeatureAtRow.
    auto features = ZVBRFeature::allFeatures();
    std::sort(features.begin(), features.end(),
              [](const auto &a, const auto &b) { return a->identifier() < b->identifier(); });
    for (const auto &feature : features) {
        m_featureIDs << feature->identifier();
        m_featureModel->appendRow({new QStandardItem(feature->identifier()),
                                   new QStandardItem(feature->featureDescription())});
    }
    // Both columns are read-only; features are switched only in the user table.
    for (int row = 0; row < m_featureModel->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column)
            m_featureModel->item(row, column)->setEditable(false);
    }
    m_userModel = new ZVBRFeatureUserTableModel(this);

    QTableView *features_ = outlet<QTableView>(QStringLiteral("featureTable"));
    features_->setModel(m_featureModel);
    // Identifiers are told apart by their ends ("ZVBR_Restriction.Costs", "...Reports"): the
    // column shows them whole, and the list gets the room for it.
    features_->resizeColumnToContents(0);
    // Room for the description column: twice the width of its header word.
    const int descriptionRoom = features_->fontMetrics().horizontalAdvance(QStringLiteral("Description")) * 2;
    // The minimum width adds up the row header, the identifier column, the description room, both
    // sides of the frame and a scroll bar.
    features_->setMinimumWidth(features_->verticalHeader()->sizeHint().width() + features_->columnWidth(0)
                               + descriptionRoom + 2 * features_->frameWidth()
                               + features_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    zvbrShareColumnWidths(features_);
    QTableView *users = outlet<QTableView>(QStringLiteral("userTable"));
    users->setModel(m_userModel);
    zvbrShareColumnWidths(users);
    connect(features_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { selectFeatureAtRow(current.row()); });
}

void ZVBRFeatureEditor::selectFeatureAtRow(int row)
{
    window();
    // When the current row is cleared the row is -1, and the current feature stays as it was.
    if (row < 0 || row >= m_featureIDs.size())
        return;
    m_userModel->setCurrentFeature(ZVBRFeature::featureForID(m_featureIDs.at(row)));
}

ZVBRFeature *ZVBRFeatureEditor::currentFeature() const
{
    // Returns null until the window has loaded, because the user model is only created in
    // windowDidLoad.
    return m_userModel ? m_userModel->currentFeature() : nullptr;
}
