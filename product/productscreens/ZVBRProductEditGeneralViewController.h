#pragma once

#include "ViewController.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ZVBRProductEditDialogController;
class ZVBRProductService;

// The editor's first tab: kind (Product, Service, Package), names and codes, picture,
// grouping and the bought, sold and inventoried flags. The kind and the flags decide the
// other tabs, so each change of them asks the editor to recompute its tabs.
class ZVBRProductEditGeneralViewController : public ViewController
{
    Q_OBJECT
public:
    // Represented objects of the type pop-up's items.
    static constexpr int TypeProduct = 2;
    static constexpr int TypeService = 3;
    static constexpr int TypePackage = 4;

    // The editor is not owned; it outlives its tabs.
    ZVBRProductEditGeneralViewController(std::shared_ptr<ZVBRProductService> product,
                                         ZVBRProductEditDialogController *dialogController);

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }

    // Actions of the controls.
    void typePopUpAction();
    void isBoughtCheckBoxAction();
    void isSoldCheckBoxAction();
    void isInventoriedCheckBoxAction();
    void popUpDidChange();
    // Asks for a picture file (open panel) and stores it; clearImage removes it.
    void chooseImage();
    void clearImage();

protected:
    void viewDidLoad() override;

private:
    void controlTextDidChange(QLineEdit *field);
    void refreshCheckBoxes();
    void showImage();

    std::shared_ptr<ZVBRProductService> m_product;
    ZVBRProductEditDialogController *m_dialogController = nullptr;
    QComboBox *m_typePopUp = nullptr;
    QLineEdit *m_nameTextField = nullptr;
    QPlainTextEdit *m_descriptionTextField = nullptr;
    QLineEdit *m_idCodeTextField = nullptr;
    QLineEdit *m_modelNumberTextField = nullptr;
    QLineEdit *m_skuNumberTextField = nullptr;
    QLineEdit *m_upcCodeTextField = nullptr;
    QLabel *m_productImageView = nullptr;
    QCheckBox *m_isBoughtCheckBox = nullptr;
    QCheckBox *m_isSoldCheckBox = nullptr;
    QCheckBox *m_isInventoriedCheckBox = nullptr;
    QComboBox *m_productGroupingPopUp = nullptr;
};
