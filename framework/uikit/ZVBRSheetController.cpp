#include "ZVBRSheetController.h"

#include "NextTurn.h"
#include "ViewController.h"
#include "WindowPlacement.h"
#include "ZVBRHelper.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *const TagProperty = "tag";
}

ZVBRSheetController::ZVBRSheetController()
{
    auto *window = new QDialog;
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window->installEventFilter(this);
    setWindow(window);
    connect(this, &MCWindowController::windowWillClose, this, [this] {
        if (m_running)
            endSheet();
    });
    // The sheet window is the parent's child while it runs, so it may go with the parent: the
    // sheet has ended then (no button was pressed), and nothing else holds us. The signal
    // comes before the window's children go, and a controller's view is its own.
    connect(window, &QObject::destroyed, this, [this] {
        if (m_mainViewController && m_mainView) {
            m_mainView->hide();
            m_mainView->setParent(nullptr);
        }
        if (!m_running)
            return;
        m_running = false;
        m_completionHandler = nullptr;
        auto keep = std::move(m_selfReference);
        performOnNextTurn([keep]() mutable { keep.reset(); });
    });
}

ZVBRSheetController::~ZVBRSheetController()
{
    // A controller's view is its own: take it out before the window deletes its children.
    if (m_mainViewController && m_mainView)
        m_mainView->setParent(nullptr);
}

std::shared_ptr<ZVBRSheetController>
ZVBRSheetController::sheetControllerWithMainView(QWidget *mainView)
{
    auto controller = std::make_shared<ZVBRSheetController>();
    controller->setMainView(mainView);
    return controller;
}

std::shared_ptr<ZVBRSheetController> ZVBRSheetController::sheetControllerWithMainViewController(
    std::shared_ptr<ViewController> viewController)
{
    auto controller = std::make_shared<ZVBRSheetController>();
    controller->setMainViewController(std::move(viewController));
    return controller;
}

QDialog *ZVBRSheetController::sheetWindow() const
{
    return qobject_cast<QDialog *>(window());
}

void ZVBRSheetController::setMainView(QWidget *view)
{
    if (m_mainView == view)
        return;
    if (m_mainView) {
        m_mainView->hide();
        if (ViewController::controllerForView(m_mainView))
            m_mainView->setParent(nullptr);
        else
            m_mainView->deleteLater();
    }
    m_mainView = view;
    if (view) {
        view->setParent(window());
        view->show();
    }
    if (m_layoutInitialised) {
        m_layoutInitialised = false;
        buildLayout();
    }
}

void ZVBRSheetController::setMainViewController(std::shared_ptr<ViewController> controller)
{
    QWidget *view = controller ? controller->view() : nullptr;
    auto previous = std::move(m_mainViewController);
    m_mainViewController = std::move(controller);
    setMainView(view);
}

void ZVBRSheetController::setContentInsets(double left, double right, double top, double bottom)
{
    m_insets = QMargins(qRound(left), qRound(top), qRound(right), qRound(bottom));
}

qint64 ZVBRSheetController::tagOfButton(const QObject *button)
{
    return button ? button->property(TagProperty).toLongLong() : 0;
}

QPushButton *ZVBRSheetController::makeButton(const QString &title, qint64 tag)
{
    auto *button = new QPushButton(title, window());
    button->setProperty(TagProperty, tag);
    // Only the one default button answers Return, wherever the focus is.
    button->setAutoDefault(false);
    m_buttons.append(button);
    updateDefaultButton();
    return button;
}

QPushButton *ZVBRSheetController::addButtonWithTitle(const QString &title, qint64 tag)
{
    QPushButton *button = makeButton(title, tag);
    connect(button, &QPushButton::clicked, this, [this, button] { onButtonPressed(button); });
    return button;
}

QPushButton *ZVBRSheetController::addButtonWithTitle(const QString &title, qint64 tag,
                                                     std::function<void()> action)
{
    if (!action)
        return addButtonWithTitle(title, tag);
    QPushButton *button = makeButton(title, tag);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

QList<QPushButton *> ZVBRSheetController::buttons() const
{
    QList<QPushButton *> list;
    for (const auto &button : m_buttons) {
        if (button)
            list.append(button);
    }
    return list;
}

QPushButton *ZVBRSheetController::defaultButton() const
{
    const QList<QPushButton *> all = buttons();
    for (QPushButton *button : all) {
        if (tagOfButton(button) == ReturnTag)
            return button;
    }
    // Otherwise the first button added, unless that one answers Escape: a sheet whose first
    // button is Cancel must not cancel on Return.
    QPushButton *first = all.value(0);
    return first && tagOfButton(first) != EscapeTag ? first : nullptr;
}

void ZVBRSheetController::updateDefaultButton()
{
    QPushButton *chosen = defaultButton();
    for (QPushButton *button : buttons())
        button->setDefault(button == chosen);
}

void ZVBRSheetController::onButtonPressed(QPushButton *sender)
{
    if (!m_running)
        return;
    // The handler may release its last reference to us; stay alive until we are done.
    auto keep = m_selfReference;
    if (m_completionHandler)
        m_completionHandler(tagOfButton(sender));
    endSheet();
}

void ZVBRSheetController::buildLayout()
{
    if (m_layoutInitialised)
        return;
    m_layoutInitialised = true;
    QWidget *content = window();
    delete content->layout();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(m_insets.left(), m_insets.top(), m_insets.right(), 20);
    layout->setSpacing(m_insets.bottom());
    if (m_mainView) {
        if (m_useFixSizeForMainView)
            m_mainView->setFixedSize(m_mainView->size());
        layout->addWidget(m_mainView, 1);
    }
    const QList<QPushButton *> all = buttons();
    if (all.isEmpty()) {
        // Without buttons the main view keeps the bottom inset to the window's edge.
        layout->setContentsMargins(m_insets);
        return;
    }
    // The row keeps 20 points to the window's sides whatever the main view's insets are.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20 - m_insets.left(), 0, 20 - m_insets.right(), 0);
    row->setSpacing(10);
    row->addStretch(1);
    for (int i = all.size() - 1; i >= 0; --i)
        row->addWidget(all.at(i));
    layout->addLayout(row);
}

void ZVBRSheetController::runSheetInWindow(QWidget *parentWindow,
                                           CompletionHandler completionHandler)
{
    if (m_running)
        return;
    m_selfReference = shared_from_this();
    m_completionHandler = std::move(completionHandler);
    if (!parentWindow)
        parentWindow = ZVBRHelper::activeMainWindow();
    buildLayout();
    QDialog *sheet = sheetWindow();
    if (parentWindow)
        sheet->setParent(parentWindow->window(), Qt::Sheet);
    sheet->setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
    m_running = true;
    sheet->adjustSize();
    showWindowOnScreen(sheet);
    if (QPushButton *button = defaultButton())
        button->setFocus();
}

void ZVBRSheetController::endSheet()
{
    if (!m_running)
        return;
    m_running = false;
    if (QWidget *sheet = window())
        sheet->hide();
    m_completionHandler = nullptr;
    // Released on the next turn, after the button's signal has returned, and never after the
    // application is gone.
    auto keep = std::move(m_selfReference);
    performOnNextTurn([keep]() mutable { keep.reset(); });
}

bool ZVBRSheetController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Escape) {
                // A sheet ends only through its buttons.
                for (QPushButton *button : buttons()) {
                    if (tagOfButton(button) == EscapeTag && button->isEnabled()) {
                        button->click();
                        break;
                    }
                }
                return true;
            }
        }
    }
    return MCWindowController::eventFilter(watched, event);
}
