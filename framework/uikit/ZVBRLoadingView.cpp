/*
 * A widget that runs a textless busy progress bar, 120 pixels wide, centred in a margin-free grid
 * filling it.
 */
#include "ZVBRLoadingView.h"

#include <QGridLayout>
#include <QProgressBar>

ZVBRLoadingView::ZVBRLoadingView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *indicator = new QProgressBar;
    indicator->setTextVisible(false);
    indicator->setFixedWidth(120);
    setProgressIndicator(indicator);
}

void ZVBRLoadingView::setProgressIndicator(QProgressBar *indicator)
{
    if (indicator == m_progressIndicator)
        return;
    // The old indicator is deleted; being a QPointer, it reads null if it was destroyed elsewhere.
    delete m_progressIndicator;
    m_progressIndicator = indicator;
    if (!indicator)
        return;
    // A range of 0..0 is Qt's busy (indeterminate) indicator.
    indicator->setRange(0, 0);
    indicator->setValue(0);
    // The cast relies on the grid layout the constructor made.
    static_cast<QGridLayout *>(layout())->addWidget(indicator, 0, 0, Qt::AlignCenter);
    indicator->show();
}
