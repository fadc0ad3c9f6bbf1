#pragma once

#include "ProductFixture.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

class QWidget;
class ZVBRProductEditDialogController;
class ZVBRWarehouse;

// The product fixture with stock control and supplier orders on, a second warehouse, the
// sample organisation as supplier category, and an editor opened as a window on request.
class ProductScreensFixture : public ProductFixture
{
public:
    // The product editors running as windows, however they were opened.
    static QList<ZVBRProductEditDialogController *> openEditors();

protected:
    void SetUp() override;
    void TearDown() override;

    // The editor for the product, running as a window (closed at tear-down).
    std::shared_ptr<ZVBRProductEditDialogController>
    openEditor(const std::shared_ptr<ZVBRProductService> &product);
    // Saves <build>/screenshots/<name>.png of the widget's window.
    static void saveScreenshot(QWidget *widget, const QString &name);
    // Runs what the next turn of the event loop would.
    static void runPostedEvents();

    std::shared_ptr<ZVBRWarehouse> first;
    std::shared_ptr<ZVBRWarehouse> second;
    QList<std::shared_ptr<ZVBRProductEditDialogController>> editors;
};

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
