// The report viewer's own view: the report pop-up, history, reload, print and browser buttons,
// progress, accessory views and the page itself.
#include "ZVBRReportViewController.h"

#include "MCReportWrapper.h"
#include "WebView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

void ZVBRReportViewController::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    m_reportPopupButton = new QComboBox(view);
    m_reportPopupButton->setObjectName(QStringLiteral("reportPopupButton"));
    m_reportPopupButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_reportPopupButton->setMinimumContentsLength(16);
    m_reportPopupButton->setToolTip(tr("Report"));
    bar->addWidget(m_reportPopupButton);

    auto makeButton = [view](const QString &name, QStyle::StandardPixmap icon, const QString &tip) {
        auto *button = new QToolButton(view);
        button->setObjectName(name);
        button->setIcon(view->style()->standardIcon(icon));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    m_historyControl = new QWidget(view);
    m_historyControl->setObjectName(QStringLiteral("historyControl"));
    auto *history = new QHBoxLayout(m_historyControl);
    history->setContentsMargins(0, 0, 0, 0);
    history->setSpacing(0);
    m_backButton = makeButton(QStringLiteral("backButton"), QStyle::SP_ArrowBack, tr("Back"));
    m_forwardButton = makeButton(QStringLiteral("forwardButton"), QStyle::SP_ArrowForward, tr("Forward"));
    auto *group = new QButtonGroup(m_historyControl);
    group->addButton(m_backButton, 0);
    group->addButton(m_forwardButton, 1);
    history->addWidget(m_backButton);
    history->addWidget(m_forwardButton);
    bar->addWidget(m_historyControl);
    connect(group, &QButtonGroup::idClicked, this, &ZVBRReportViewController::historyControllClicked);

    m_reloadButton = makeButton(QStringLiteral("reloadButton"), QStyle::SP_BrowserReload, tr("Reload"));
    m_printButton = new QToolButton(view);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setText(tr("Print…"));
    // Buttons of words: laid out by their text, not by an icon they do not have.
    m_printButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_printButton->setAutoRaise(true);
    m_openInBrowserButton = new QToolButton(view);
    m_openInBrowserButton->setObjectName(QStringLiteral("openInBrowserButton"));
    m_openInBrowserButton->setText(tr("Open in Browser"));
    m_openInBrowserButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_openInBrowserButton->setAutoRaise(true);
    bar->addWidget(m_reloadButton);
    bar->addWidget(m_printButton);
    bar->addWidget(m_openInBrowserButton);
    bar->addStretch(1);
    m_progressIndicator = new QProgressBar(view);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setMaximumWidth(120);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->hide();
    bar->addWidget(m_progressIndicator);
    layout->addLayout(bar);

    m_accessoryLayout = new QVBoxLayout;
    m_accessoryLayout->setContentsMargins(6, 0, 6, 0);
    layout->addLayout(m_accessoryLayout);

    m_pageStack = new QStackedWidget(view);
    m_webView = new WebView(m_pageStack);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setDelegate(this);
    connect(m_webView, &WebView::mainFrameURLChanged, this,
            &ZVBRReportViewController::mainFrameURLChanged);
    m_emptyStateLabel = new QLabel(tr("No reports"), m_pageStack);
    m_emptyStateLabel->setObjectName(QStringLiteral("emptyStateLabel"));
    m_emptyStateLabel->setAlignment(Qt::AlignCenter);
    m_emptyStateLabel->setEnabled(false);
    m_pageStack->addWidget(m_webView);
    m_pageStack->addWidget(m_emptyStateLabel);
    layout->addWidget(m_pageStack, 1);
    setView(view);
}

void ZVBRReportViewController::viewDidLoad()
{
    connect(m_reportPopupButton, &QComboBox::activated, this, [this] { reportPopupButtonChanged(); });
    connect(m_reloadButton, &QToolButton::clicked, this, [this] {
        if (m_loading)
            stopLoading();
        else
            reload();
    });
    connect(m_printButton, &QToolButton::clicked, this, [this] { print(); });
    connect(m_openInBrowserButton, &QToolButton::clicked, this, [this] { openInBrowser(); });
    rebuildReportPopup();
    if (m_currentReportWrapper) {
        const int index = m_reportPopupButton->findData(m_currentReportWrapper->uniqueURLName());
        if (index >= 0)
            m_reportPopupButton->setCurrentIndex(index);
    }
    updateHistoryControl();
    updateEmptyState();
    updateReloadButton();
}

void ZVBRReportViewController::prepareLoadingReportWrapper(const ReportWrapperPtr &) { }

void ZVBRReportViewController::addAccessoryView(QWidget *view)
{
    loadViewIfNeeded();
    m_accessoryLayout->addWidget(view);
}
