#pragma once

#include "DocumentsFixture.h"

#include "Decimal.h"
#include "ScriptedInteraction.h"
#include "ZVBRLineItemEditorSubViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class ZVBRDocument;
class ZVBRLineItem;
class ZVBRLineItemEditorViewController;
class ZVBRProductService;
class ZVBRTax;

// The documents fixture with what the line-item editor's cases share: currencies with
// rates, stock control, the cost right, documents of a type, lines on them, and an editor
// opened on a line with helpers that type into its panels as a user would.
class LineItemEditorFixture : public DocumentsFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    static Decimal D(const char *text) { return *Decimal::fromString(QString::fromLatin1(text)); }

    void useRate(const char *code, const char *rate);
    void enableStockControl(bool enabled);
    void restrictCosts(bool restricted);
    void lock(ZVBRDocument &document);
    std::shared_ptr<ZVBRDocument> documentOfType(unsigned type);
    std::shared_ptr<ZVBRLineItem> customLine(const std::shared_ptr<ZVBRDocument> &document,
                                             const char *cost, const char *price,
                                             const char *units = "1");
    std::shared_ptr<ZVBRLineItem> productLine(const std::shared_ptr<ZVBRDocument> &document,
                                              const char *units = "1");
    std::shared_ptr<ZVBRProductService> product() const;
    std::shared_ptr<ZVBRTax> makeTax(const QString &name, const char *rate, bool paid,
                                     bool collected, bool active = true);

    // An editor on the line, its view loaded and shown.
    std::shared_ptr<ZVBRLineItemEditorViewController>
    openEditor(const std::shared_ptr<ZVBRLineItem> &line);

    // The named control of a panel (fails the test when missing).
    template<class T>
    T *control(const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel, const char *name);
    QLineEdit *field(const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
                     const char *name)
    {
        return control<QLineEdit>(panel, name);
    }
    QString text(const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
                 const char *name);
    // Replaces the field's text by typing and ends editing with Return.
    static void type(QLineEdit *field, const QString &text);
    // Chooses the pop-up item with that title as a user would.
    static void choose(QComboBox *popUp, const QString &title);

    std::unique_ptr<ScriptedInteraction> interaction;
};

template<class T>
T *LineItemEditorFixture::control(const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
                                  const char *name)
{
    EXPECT_TRUE(panel) << "no panel for " << name;
    if (!panel)
        return nullptr;
    T *found = panel->view()->findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << "no control " << name;
    return found;
}
