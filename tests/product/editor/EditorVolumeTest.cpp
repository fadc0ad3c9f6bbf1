#include "PartiesFixture.h"

#include "TestDatabase.h"
#include "DLPObjectContext.h"
#include "VolumeData.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditViewController.h"

#include <QApplication>
#include <QTimeZone>

// Opening the editor costs the same statements for a document of 10 lines as for one of
// 1,000: its tabs read the lines a list at a time, also while the line table paints.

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
};

TEST_F(EditorVolumeTest, OpeningADocumentSendsTheSameStatementsForTenAndAThousandLines)
{
    const QDateTime created(QDate(2030, 1, 1), QTime(9, 0), QTimeZone::utc());
    QString error;
    const auto small = VolumeData::addDocuments(context(), db->opportunity, ZVBRDocument::Quote, 1, 10, created, &error);
    ASSERT_EQ(small.size(), 1) << error.toStdString();
    const auto large = VolumeData::addDocuments(context(), db->opportunity, ZVBRDocument::Quote, 1, 1000, created, &error);
    ASSERT_EQ(large.size(), 1) << error.toStdString();
    EXPECT_EQ(statementsToOpen(large.first()), statementsToOpen(small.first()));
}

} // namespace
