// The line editor shows a product's units as written: a unit holding markup is its characters
// beside the sale price and the cost, on a sales document and a supplier order.
#include "LineItemEditorFixture.h"

#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRProductService.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace {

class LineItemEditorTextTest : public LineItemEditorFixture
{ };

// What the label shows once its format has read it.
QString shown(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

} // namespace

TEST_F(LineItemEditorTextTest, UnitsWithMarkupShowAsWritten)
{
    auto p = product();
    p->setSellingUnit(QStringLiteral("<b>box</b>"));
    p->setBuyingUnit(QStringLiteral("<i>pallet</i> & more"));
    ASSERT_TRUE(p->saveToConnectorMap());
    ASSERT_TRUE(save());
    const struct
    {
        unsigned type;
        const char *unit;
    } cases[] = {{ZVBRDocument::Invoice, "/ <b>box</b>"}, {ZVBRDocument::SupplierOrder, "/ <i>pallet</i> & more"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        auto editor = openEditor(productLine(documentOfType(c.type)));
        const QString unit = QString::fromUtf8(c.unit);
        if (c.type != ZVBRDocument::SupplierOrder) {
            EXPECT_EQ(shown(control<QLabel>(editor->salesPriceSubViewController(), "unitTypeStringTextField")), unit);
        }
        EXPECT_EQ(shown(control<QLabel>(editor->costOfGoodsSubViewController(), "perUnitStringTextField")), unit);
        editor->view()->window()->close();
    }
}
