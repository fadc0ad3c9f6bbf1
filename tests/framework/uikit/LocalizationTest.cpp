/*
 * Checks zvbrLocalizeWithTable, which walks a widget tree and replaces its texts with translations
 * from a bundle's strings table. The fixture writes two .strings files into a temporary bundle
 * under Resources/en.lproj and prefers English, so every lookup resolves against those files.
 * Texts with no entry stay unchanged. The second test covers a named table and the fallback to the
 * bundle set with zvbrSetPluginBundle.
 */
#include "Bundle.h"
#include "Localization+ZVBR.h"
#include "ZVBRPluginBundle.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A bundle with two tables: "Localizable" and "Screens", each translating a few English texts.
class LocalizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder lives as long as the fixture.
        const QString lproj = QDir(folder.path()).filePath(QStringLiteral("Resources/en.lproj"));
        QDir().mkpath(lproj);
        write(lproj + QStringLiteral("/Localizable.strings"),
              "\"Name\" = \"Nom\";\n\"Search\" = \"Chercher\";\n\"Save\" = \"Enregistrer\";\n"
              "\"File\" = \"Fichier\";\n\"Open\" = \"Ouvrir\";\n\"Recent\" = \"R\\u00e9cents\";\n"
              "\"Quote\" = \"Devis\";\n\"Invoice\" = \"Facture\";\n\"Totals\" = \"Totaux\";\n"
              "\"Amount\" = \"Montant\";\n\"Paid\" = \"Pay\\u00e9\";\n\"12\" = \"douze\";\n");
        // Screens translates "Name" differently, so the result shows which table was read.
        write(lproj + QStringLiteral("/Screens.strings"), "\"Name\" = \"Nombre\";\n");
        bundle = std::make_unique<Bundle>(folder.path());
        bundle->setPreferredLanguages({QStringLiteral("en")});
    }
    // A failed ASSERT here returns only from this helper, not from the test.
    static void write(const QString &path, const char *text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder;
    std::unique_ptr<Bundle> bundle;
};

TEST_F(LocalizationTest, WalksTheTreeTranslatingEveryKindOfText)
{
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    auto *label = new QLabel(QStringLiteral("Name"));
    auto *missing = new QLabel(QStringLiteral("Not in the table"));
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search"));
    // Both the placeholder and the text of a line edit are translated.
    search->setText(QStringLiteral("Name"));
    auto *plain = new QLineEdit(QStringLiteral("Save"));
    auto *button = new QPushButton(QStringLiteral("Save"));
    auto *menu = new QMenu(QStringLiteral("File"), button);
    menu->addAction(QStringLiteral("Open"));
    menu->addMenu(QStringLiteral("Recent"))->addAction(QStringLiteral("Quote"));
    button->setMenu(menu);
    auto *box = new QGroupBox(QStringLiteral("Totals"));
    auto *inBox = new QLabel(QStringLiteral("Amount"), box);
    auto *popUp = new QComboBox;
    popUp->addItems({QStringLiteral("Quote"), QStringLiteral("Invoice")});
    auto *segments = new QTabBar;
    segments->addTab(QStringLiteral("Quote"));
    segments->addTab(QStringLiteral("Paid"));
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Invoice"));
    auto *spin = new QSpinBox;
    spin->setValue(12);
    auto *table = new QTableWidget(1, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Amount"), QStringLiteral("Paid")});
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Quote")));
    auto *taggedTable = new QTableWidget(1, 1);
    // Tag 1 makes the table's cells take part in translation too; the untagged table has only its
    // headers translated.
    taggedTable->setProperty("tag", 1);
    taggedTable->setHorizontalHeaderLabels({QStringLiteral("Name")});
    taggedTable->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Invoice")));
    auto *tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Name")});
    new QTreeWidgetItem(tree, {QStringLiteral("Quote")});
    // Actions added to a widget are visited as well.
    auto *action = new QAction(QStringLiteral("Open"), &root);
    root.addAction(action);
    for (QWidget *w :
         std::initializer_list<QWidget *> {label, missing, search, plain, button, box, popUp,
                                           segments, tabs, spin, table, taggedTable, tree})
        layout->addWidget(w);

    // An empty table name reads Localizable.
    zvbrLocalizeWithTable(&root, QString(), bundle.get());

    EXPECT_EQ(label->text(), QStringLiteral("Nom")) << "an empty table name reads Localizable";
    EXPECT_EQ(missing->text(), QStringLiteral("Not in the table"));
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Chercher"));
    EXPECT_EQ(search->text(), QStringLiteral("Nom"));
    EXPECT_EQ(plain->placeholderText(), QString()) << "no placeholder is made up";
    EXPECT_EQ(plain->text(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(button->text(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(menu->title(), QStringLiteral("Fichier"));
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Ouvrir"));
    EXPECT_EQ(menu->actions().at(1)->menu()->title(), QStringLiteral("Récents"));
    EXPECT_EQ(menu->actions().at(1)->menu()->actions().at(0)->text(), QStringLiteral("Devis"));
    EXPECT_EQ(box->title(), QStringLiteral("Totaux"));
    EXPECT_EQ(inBox->text(), QStringLiteral("Montant"));
    EXPECT_EQ(popUp->itemText(0), QStringLiteral("Devis"));
    EXPECT_EQ(popUp->itemText(1), QStringLiteral("Facture"));
    EXPECT_EQ(segments->tabText(1), QStringLiteral("Payé"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Facture"));
    // The spin box holds 12, which matches the key "12", but its value is not treated as text.
    EXPECT_EQ(spin->value(), 12) << "values inside a spin box are no texts";
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Montant"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Quote")) << "cells only with tag 1";
    EXPECT_EQ(taggedTable->horizontalHeaderItem(0)->text(), QStringLiteral("Nom"));
    EXPECT_EQ(taggedTable->item(0, 0)->text(), QStringLiteral("Facture"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Nom"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Quote"));
    EXPECT_EQ(action->text(), QStringLiteral("Ouvrir"));
}

TEST_F(LocalizationTest, NamedTableAndThePluginBundleByDefault)
{
    QLabel label(QStringLiteral("Name"));
    zvbrLocalizeWithTable(&label, QStringLiteral("Screens"), bundle.get());
    EXPECT_EQ(label.text(), QStringLiteral("Nombre"));

    // The fixture owns the bundle, so the shared_ptr gets a no-op deleter. The bundle is reset to
    // null below so no later test keeps a pointer to it.
    zvbrSetPluginBundle(std::shared_ptr<const Bundle>(bundle.get(), [](const Bundle *) {}));
    QLabel byDefault(QStringLiteral("Name"));
    // With default arguments, the plugin bundle's Localizable table is used.
    zvbrLocalizeWithTable(&byDefault);
    EXPECT_EQ(byDefault.text(), QStringLiteral("Nom"));
    zvbrSetPluginBundle(nullptr);
}

} // namespace
