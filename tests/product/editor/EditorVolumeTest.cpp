#include "PartiesFixture.h"

#include "TestDatabase.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "VolumeData.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditLineItemsViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRLineItem.h"

#include <QApplication>
#include <QTimeZone>

// Opening the editor, and saving one changed line in it, costs the same statements for a
// document of 10 lines as for one of 1,000: its tabs read the lines a list at a time, also
// while the line table paints, and a save writes only what changed.

namespace {

class EditorVolumeTest : public PartiesFixture
{
protected:
    qint64 statementsToOpen(const std::shared_ptr<ZVBRDocument> &made)
    {
        auto open = [&] {
            auto document = ZVBRDocument::initWithEstimateID(made->estimateID());
            auto dialog = std::make_shared<ZVBRBidrellDialogController>();
            auto editor = std::make_shared<ZVBRDocumentEditViewController>(document, dialog);
            editor->view()->resize(960, 640);
            editor->view()->show();
            editor->view()->grab();
            QApplication::processEvents();
        };
        return VolumeData::statementsOfSecondRun(context(), open);
    }

    // One line's quantity changed in the open editor, stored and shown as the line editor's
    // closing does.
    qint64 statementsToSaveALine(const std::shared_ptr<ZVBRDocument> &made)
    {
        auto document = ZVBRDocument::initWithEstimateID(made->estimateID());
        auto dialog = std::make_shared<ZVBRBidrellDialogController>();
        auto editor = std::make_shared<ZVBRDocumentEditViewController>(document, dialog);
        editor->view()->resize(960, 640);
        editor->view()->show();
        QApplication::processEvents();
        const auto lines = VolumeData::lineItemsTab(*editor);
        EXPECT_TRUE(lines);
        if (!lines || lines->tableData().isEmpty())
            return -1;
        const auto line = lines->tableData().at(lines->tableData().size() / 2);
        qint64 units = 30;
        return VolumeData::statementsOfSecondRun(context(), [&] {
            line->setUnits(Decimal(++units));
            QString error;
            EXPECT_TRUE(context().saveChanges(&error)) << error.toStdString();
            lines->refreshViewElements();
            editor->view()->grab();
            QApplication::processEvents();
        });
    }
};

TEST_F(EditorVolumeTest, OpeningADocumentAndSavingALineSendTheSameStatementsForTenAndAThousandLines)
{
    const QDateTime created(QDate(2030, 1, 1), QTime(9, 0), QTimeZone::utc());
    QString error;
    const auto small = VolumeData::addDocuments(context(), db->opportunity, ZVBRDocument::Quote, 1, 10, created, &error);
    ASSERT_EQ(small.size(), 1) << error.toStdString();
    const auto large = VolumeData::addDocuments(context(), db->opportunity, ZVBRDocument::Quote, 1, 1000, created, &error);
    ASSERT_EQ(large.size(), 1) << error.toStdString();
    EXPECT_EQ(statementsToOpen(large.first()), statementsToOpen(small.first()));
    EXPECT_EQ(statementsToSaveALine(large.first()), statementsToSaveALine(small.first()));
}

} // namespace
