/*
 * Loads the product's kind, names, codes, description, picture, grouping and flags into the
 * General tab's controls, then writes each user change straight back to the product. A change of
 * kind or of a flag also refreshes the flag boxes and asks the editor to recompute its tabs,
 * because the other tabs follow them. The editor pointer may be null, and every call through it is
 * guarded. Pictures come from an open panel, are stored as images, and are redrawn scaled into the
 * image label.
 */
#include "ZVBRProductEditGeneralViewController.h"

#include "Alert+ZVBR.h"
#include "Interaction.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

ZVBRProductEditGeneralViewController::ZVBRProductEditGeneralViewController(
    std::shared_ptr<ZVBRProductService> product, ZVBRProductEditDialogController *dialogController)
    : m_product(std::move(product))
    , m_dialogController(dialogController)
{ }

void ZVBRProductEditGeneralViewController::viewDidLoad()
{
    m_typePopUp = outlet<QComboBox>(QStringLiteral("typePopUp"));
    m_nameTextField = outlet<QLineEdit>(QStringLiteral("nameTextField"));
    m_descriptionTextField = outlet<QPlainTextEdit>(QStringLiteral("descriptionTextField"));
    m_idCodeTextField = outlet<QLineEdit>(QStringLiteral("idCodeTextField"));
    m_modelNumberTextField = outlet<QLineEdit>(QStringLiteral("modelNumberTextField"));
    m_skuNumberTextField = outlet<QLineEdit>(QStringLiteral("skuNumberTextField"));
    m_upcCodeTextField = outlet<QLineEdit>(QStringLiteral("upcCodeTextField"));
    m_productImageView = outlet<QLabel>(QStringLiteral("productImageView"));
    m_isBoughtCheckBox = outlet<QCheckBox>(QStringLiteral("isBoughtCheckBox"));
    m_isSoldCheckBox = outlet<QCheckBox>(QStringLiteral("isSoldCheckBox"));
    m_isInventoriedCheckBox = outlet<QCheckBox>(QStringLiteral("isInventoriedCheckBox"));
    m_productGroupingPopUp = outlet<QComboBox>(QStringLiteral("productGroupingPopUp"));

    m_typePopUp->clear();
    zvbrAddPopUpItem(m_typePopUp, QStringLiteral("Product"), TypeProduct);
    zvbrAddPopUpItem(m_typePopUp, QStringLiteral("Service"), TypeService);
    zvbrAddPopUpItem(m_typePopUp, QStringLiteral("Package"), TypePackage);
    // The pop-up's indexes follow the order in which the items were added: a built product shows
    // Package (2), a service shows Service (1), and anything else shows Product (0).
    if (m_product->isBuiltProduct())
        m_typePopUp->setCurrentIndex(2);
    else
        m_typePopUp->setCurrentIndex(m_product->typeCode() == TypeService ? 1 : 0);

    m_nameTextField->setText(m_product->name());
    m_descriptionTextField->setPlainText(m_product->details());
    m_idCodeTextField->setText(m_product->idCode());
    m_modelNumberTextField->setText(m_product->modelCode());
    m_skuNumberTextField->setText(m_product->sku());
    m_upcCodeTextField->setText(m_product->upc());
    showImage();

    m_productGroupingPopUp->clear();
    // Grouping IDs start at 0: "None" carries a tag no grouping has, so grouping 0 is found.
    zvbrAddPopUpItem(m_productGroupingPopUp, QStringLiteral("None"), QVariant(), -1);
    zvbrAddPopUpSeparator(m_productGroupingPopUp);
    ZVBRLocalHelper::addProductGroupingItemsToMenu(m_productGroupingPopUp);
    // None is selected first, so a product with no grouping, or whose grouping ID finds no
    // grouping, stays on None.
    m_productGroupingPopUp->setCurrentIndex(0);
    if (const auto groupingID = m_product->productGroupingID()) {
        if (const auto grouping = ZVBRProductGrouping::productGroupingWithID(QVariant::fromValue(*groupingID)))
            zvbrSelectItemWithTagOrAddInactive(m_productGroupingPopUp, *groupingID, grouping->name(),
                                               QVariant::fromValue(grouping));
    }

    refreshCheckBoxes();

    // activated and clicked fire only on user action, never on setCurrentIndex or setChecked, so
    // loading and refreshCheckBoxes cause no writes.
    connect(m_typePopUp, &QComboBox::activated, this, [this] { typePopUpAction(); });
    connect(m_productGroupingPopUp, &QComboBox::activated, this, [this] { popUpDidChange(); });
    connect(m_isBoughtCheckBox, &QCheckBox::clicked, this, [this] { isBoughtCheckBoxAction(); });
    connect(m_isSoldCheckBox, &QCheckBox::clicked, this, [this] { isSoldCheckBoxAction(); });
    connect(m_isInventoriedCheckBox, &QCheckBox::clicked, this,
            [this] { isInventoriedCheckBoxAction(); });
    // Unlike textChanged, textEdited fires only on typing, so the setText calls above do not write
    // back.
    for (QLineEdit *field : {m_nameTextField, m_idCodeTextField, m_modelNumberTextField,
                             m_skuNumberTextField, m_upcCodeTextField})
        connect(field, &QLineEdit::textEdited, this,
                [this, field] { controlTextDidChange(field); });
    // The description is a multi-line field: Return there starts a new line.
    connect(m_descriptionTextField, &QPlainTextEdit::textChanged, this, [this] {
        // The connection is made after setPlainText, so loading writes nothing. Comparing with the
        // stored details skips signals that change nothing.
        if (m_descriptionTextField->toPlainText() != m_product->details())
            m_product->setDetails(m_descriptionTextField->toPlainText());
    });
    connect(outlet<QPushButton>(QStringLiteral("chooseImageButton")), &QPushButton::clicked, this,
            [this] { chooseImage(); });
    connect(outlet<QPushButton>(QStringLiteral("clearImageButton")), &QPushButton::clicked, this,
            [this] { clearImage(); });
}

void ZVBRProductEditGeneralViewController::refreshCheckBoxes()
{
    // The enabled states come from canBeBought and canBeInventoried, and the sold box is never
    // disabled here. The checks always show the stored flags, even on a disabled box.
    m_isBoughtCheckBox->setEnabled(m_product->canBeBought());
    m_isInventoriedCheckBox->setEnabled(m_product->canBeInventoried());
    m_isBoughtCheckBox->setChecked(m_product->isBought());
    m_isSoldCheckBox->setChecked(m_product->isSold());
    m_isInventoriedCheckBox->setChecked(m_product->isInventoried());
}

void ZVBRProductEditGeneralViewController::controlTextDidChange(QLineEdit *field)
{
    const QString text = field->text();
    if (field == m_nameTextField) {
        m_product->setName(text);
        // The window title follows the name as it is typed, but only once the window exists;
        // before that, no title is set.
        if (m_dialogController && m_dialogController->windowIfLoaded())
            m_dialogController->windowIfLoaded()->setWindowTitle(text);
    } else if (field == m_idCodeTextField) {
        m_product->setIdCode(text);
    } else if (field == m_modelNumberTextField) {
        m_product->setModelCode(text);
    } else if (field == m_skuNumberTextField) {
        m_product->setSku(text);
    } else if (field == m_upcCodeTextField) {
        m_product->setUpc(text);
    }
}

void ZVBRProductEditGeneralViewController::typePopUpAction()
{
    const int type = zvbrSelectedRepresentedObject(m_typePopUp).toInt();
    // Package is not a stored type code; it is kept as a product with the built flag set. Choosing
    // Package stores type 2 with built true, Service stores 3 with built false, and Product stores
    // 2 with built false.
    if (type == TypePackage) {
        m_product->setTypeCode(TypeProduct);
        m_product->setIsBuiltProduct(true);
    } else {
        m_product->setTypeCode(type == TypeService ? TypeService : TypeProduct);
        m_product->setIsBuiltProduct(false);
    }
    // The boxes are refreshed before the tabs are recomputed, because their enabled states are
    // read from the product again after its kind changes.
    refreshCheckBoxes();
    if (m_dialogController)
        m_dialogController->updateActiveTabViewItems();
}

void ZVBRProductEditGeneralViewController::isBoughtCheckBoxAction()
{
    m_product->setIsBought(m_isBoughtCheckBox->isChecked());
    if (m_dialogController)
        m_dialogController->updateActiveTabViewItems();
}

void ZVBRProductEditGeneralViewController::isSoldCheckBoxAction()
{
    m_product->setIsSold(m_isSoldCheckBox->isChecked());
    if (m_dialogController)
        m_dialogController->updateActiveTabViewItems();
}

void ZVBRProductEditGeneralViewController::isInventoriedCheckBoxAction()
{
    m_product->setIsInventoried(m_isInventoriedCheckBox->isChecked());
    if (m_dialogController)
        m_dialogController->updateActiveTabViewItems();
}

void ZVBRProductEditGeneralViewController::popUpDidChange()
{
    // The None item has no represented object, so it yields a null grouping and clears the
    // product's grouping.
    m_product->setProductGrouping(zvbrSelectedRepresentedObject(m_productGroupingPopUp)
                                      .value<std::shared_ptr<ZVBRProductGrouping>>());
}

void ZVBRProductEditGeneralViewController::chooseImage()
{
    Interaction::OpenPanel panel;
    panel.title = QStringLiteral("Choose a picture");
    panel.allowedTypes = {QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                          QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"),
                          QStringLiteral("bmp")};
    const auto paths = Interaction::current().runOpenPanel(panel);
    // A cancelled panel or an empty selection leaves the picture as it is. Only the first chosen
    // path is used.
    if (!paths || paths->isEmpty())
        return;
    const QImage image(paths->first());
    // QImage loads nothing from a file it cannot decode, so a null image means an unreadable file;
    // the user is alerted and the stored picture is kept.
    if (image.isNull()) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("The file is not a picture that can be read."), {QStringLiteral("OK")}));
        return;
    }
    m_product->setImageObject(image);
    showImage();
}

void ZVBRProductEditGeneralViewController::clearImage()
{
    m_product->setImageObject(QImage());
    showImage();
}

void ZVBRProductEditGeneralViewController::showImage()
{
    const QImage image = m_product->imageObject();
    // With no picture, the label's pixmap is emptied and a text is shown in its place.
    if (image.isNull()) {
        m_productImageView->setPixmap(QPixmap());
        m_productImageView->setText(QStringLiteral("No picture"));
        return;
    }
    // The picture is scaled to the label's size less 4 pixels in each dimension, keeping its
    // proportions: a 400×200 picture in a 104×104 label draws at 100×50.
    m_productImageView->setPixmap(QPixmap::fromImage(image).scaled(
        m_productImageView->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
