/*
 * Implements the shared setup and helpers for the line-item editor tests. Stored data such as
 * currencies, features, documents, lines and taxes is built through the product's own classes and
 * saved before an editor opens. SetUp creates a fresh scripted interaction and turns off container
 * animation, so panels are in place at once. TearDown drains pending deletions before the database
 * goes away. The widget helpers find controls by object name in a panel's view and drive them with
 * key events or pop-up activation.
 */
#include "LineItemEditorFixture.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "ZVBRContainerView.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTest>

void LineItemEditorFixture::SetUp()
{
    DocumentsFixture::SetUp();
    // A new ScriptedInteraction for each test, so scripted answers and recorded alerts never carry
    // over from one test to the next.
    interaction = std::make_unique<ScriptedInteraction>();
    // A zero duration puts views in place as soon as the editor shows them, with no waiting on
    // animation.
    ZVBRContainerView::setAnimationDuration(0);
}

void LineItemEditorFixture::TearDown()
{
    // Closed dialogs let go of themselves through posted events: run them while the
    // database is still there.
    QCoreApplication::processEvents();
    // DeferredDelete events are sent explicitly, so objects released with deleteLater are
    // destroyed here. The interaction is then dropped before the base fixture tears down the
    // database.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    interaction.reset();
    DocumentsFixture::TearDown();
}

void LineItemEditorFixture::useRate(const char *code, const char *rate)
{
    // An ASSERT in this helper returns only from the helper. The calling test goes on unless it
    // checks for a fatal failure.
    auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
    ASSERT_TRUE(currency);
    currency->setActive(true);
    ASSERT_TRUE(currency->setRate(D(rate)));
    ASSERT_TRUE(currency->saveChanges());
}

void LineItemEditorFixture::enableStockControl(bool enabled)
{
    // Supplier orders and stock control are switched together, each asserted separately.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(enabled));
    ASSERT_TRUE(plugin->setStockControlEnabled(enabled));
}

void LineItemEditorFixture::restrictCosts(bool restricted)
{
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))
                    ->setActive(restricted, db->user));
    // User rights are recomputed after the feature changes, so an editor opened afterwards sees
    // the new restriction.
    plugin->updateUserRights();
}

void LineItemEditorFixture::lock(ZVBRDocument &document)
{
    // The tests rely on a saved estimate PDF making the document locked, and this helper asserts
    // that it did.
    auto pdf = db->context().create<GWFileStorage>(QStringLiteral("FileStorage"));
    pdf->setRawData(QByteArrayLiteral("%PDF-1.4"));
    document.estimate()->setEstimatePDF(pdf);
    ASSERT_TRUE(save());
    ASSERT_TRUE(document.isLocked());
}

std::shared_ptr<ZVBRDocument> LineItemEditorFixture::documentOfType(unsigned type)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in a function returning
    // void.
    auto document = ZVBRDocument::initWithEstimate(newEstimate());
    EXPECT_TRUE(document);
    document->setDocumentTypeCode(type);
    return document;
}

std::shared_ptr<ZVBRLineItem>
LineItemEditorFixture::customLine(const std::shared_ptr<ZVBRDocument> &document, const char *cost,
                                  const char *price, const char *units)
{
    auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
    EXPECT_TRUE(line);
    // Amounts are parsed from text with D, so a value like "2.9999" keeps exactly those decimal
    // digits. Everything is saved before the line is returned.
    line->setUnits(D(units));
    line->setCostOfGoods(D(cost));
    line->setSalePrice(D(price));
    EXPECT_TRUE(save());
    return line;
}

std::shared_ptr<ZVBRLineItem>
LineItemEditorFixture::productLine(const std::shared_ptr<ZVBRDocument> &document, const char *units)
{
    // The line takes its prices from the fixture's product, so only the units are set here.
    auto line = ZVBRLineItem::createLineItemForDocument(document, product());
    EXPECT_TRUE(line);
    line->setUnits(D(units));
    EXPECT_TRUE(save());
    return line;
}

std::shared_ptr<ZVBRProductService> LineItemEditorFixture::product() const
{
    return ZVBRProductService::initWithProductService(db->product);
}

std::shared_ptr<ZVBRTax> LineItemEditorFixture::makeTax(const QString &name, const char *rate,
                                                        bool paid, bool collected, bool active)
{
    // A new tax with the given flags, saved at once so the editors opened afterwards can offer it.
    auto tax = std::make_shared<ZVBRTax>();
    tax->setName(name);
    tax->setRate(D(rate));
    tax->setIsPaid(paid);
    tax->setIsCollected(collected);
    tax->setActive(active);
    EXPECT_TRUE(tax->saveChanges());
    return tax;
}

std::shared_ptr<ZVBRLineItemEditorViewController>
LineItemEditorFixture::openEditor(const std::shared_ptr<ZVBRLineItem> &line)
{
    auto editor = ZVBRLineItemEditorViewController::initWithLineItem(line);
    QWidget *view = editor->view();
    // Asking for view() loads it. A load error fails the test, but the editor is still shown and
    // returned.
    EXPECT_TRUE(editor->loadError().isEmpty()) << editor->loadError().toStdString();
    view->show();
    return editor;
}

QString
LineItemEditorFixture::text(const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
                            const char *name)
{
    QWidget *widget = control<QWidget>(panel, name);
    // Reads the text a control shows, by the control's kind. Any other widget, or a missing one
    // (nullptr), gives an empty string.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *popUp = qobject_cast<QComboBox *>(widget))
        return popUp->currentText();
    return QString();
}

void LineItemEditorFixture::type(QLineEdit *field, const QString &text)
{
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isEnabled());
    // Select all so the new text replaces the old. An empty text is entered as one Backspace that
    // deletes the selection. Return then ends editing, which is when the editor stores the value.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        TestSupport::typeText(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void LineItemEditorFixture::choose(QComboBox *popUp, const QString &title)
{
    ASSERT_TRUE(popUp);
    const int index = popUp->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    // Setting the index does not emit activated, the signal a user's pick sends, so it is emitted
    // by hand.
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}
