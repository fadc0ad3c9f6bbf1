/*
 * Registers QPdfView with FormLoader once per process. The static's initializer runs only on the
 * first call, so later calls do nothing.
 */
#include "PdfView+ZVBR.h"

#include "FormLoader.h"

#include <QPdfView>

void zvbrRegisterPdfViewForForms()
{
    static const bool registered = [] {
        FormLoader::registerWidgetClass(QStringLiteral("QPdfView"),
                                        [](QWidget *parent) -> QWidget * { return new QPdfView(parent); });
        return true;
    }();
    Q_UNUSED(registered);
}
