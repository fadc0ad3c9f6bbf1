/*
 * Shows a Qt warning box with no parent window and an empty title, whose text is the given name.
 */
#include <QMessageBox>

void warn(const QString &name)
{
    QMessageBox::warning(nullptr, QString(), name);
}
