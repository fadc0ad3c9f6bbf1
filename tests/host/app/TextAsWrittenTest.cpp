// Text shown as written, set once for the whole program: labels, tool tips (a list cell's
// too), window titles and buttons show a record's text as its characters, wherever the code
// put it, unless the code asked for rich text on purpose.
#include "DLDetailEditView.h"
#include "DLDocument.h"
#include "DLGeneralPreferencePane.h"
#include "DLListDetailView.h"
#include "DLMWDualListContentView.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "DLPreferences.h"
#include "DLRecordListModel.h"
#include "FormLoader.h"
#include "GWUser.h"
#include "HostAppTestSupport.h"
#include "HostFixture.h"
#include "ShownText.h"
#include "TextAsWritten.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QKeySequence>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWindow>

namespace {

// Holds both bold and italic tags, so Qt would guess it to be rich text; shown as written it must
// keep every tag as visible characters.
const QString Markup = QStringLiteral("<b>Deposit</b> <i>before</i>");

// What a text shows once Qt's guess of rich text has read it.
QString rendered(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    // Follows Qt's own choice: RichText always parses, and AutoText parses only when
    // mightBeRichText says so. For example, Markup as AutoText is parsed and becomes "Deposit
    // before", while "<b>Heading</b>" with RichText becomes "Heading".
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    QString shown = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    // Non-breaking spaces count as plain spaces and zero-width spaces as nothing, so a text that
    // differs from what was written only in such invisible characters still compares equal to it.
    shown.replace(QChar::Nbsp, QLatin1Char(' '));
    return shown.remove(QChar(0x200B));
}

QString labelShows(const QLabel *label)
{
    // Uses the label's own format, so a label switched to plain text gives back its text unparsed,
    // and one set to RichText is parsed.
    return rendered(label->text(), label->textFormat());
}

// The tool tip the widget shows when the pointer rests at the point, as it shows it.
QString toolTipAt(QWidget *widget, QPoint pos = QPoint(-1, -1))
{
    // The default point (-1, -1) stands for the widget's centre; a caller passes a cell's centre
    // to ask a list or table viewport.
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    // Any tip label left over from an earlier call is removed, so QToolTip::isVisible below
    // answers only for a tip that this event brings up.
    QToolTip::hideText();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            delete top;
    // The event carries both the local point and its global position, as a real hover would, so
    // widgets that pick their tip by position, such as item views, can use either.
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    // The tip text goes through the same AutoText guess Qt applies to tool tips, so a tip still
    // holding unescaped markup would come back stripped and fail the comparison; an empty string
    // means no tip appeared.
    return QToolTip::isVisible() ? rendered(QToolTip::text()) : QString();
}

// What the window's frame shows as its title.
QString titleShown(QWidget *window)
{
    // Reads the title from the native window rather than the widget, since the frame shows the
    // title after Qt has handled the "[*]" modified placeholder.
    return window->windowHandle() ? window->windowHandle()->title() : QString();
}

} // namespace

// Each kind of place, with text a record may hold: shown as written; rich text only where
// the code asks for it.
TEST(TextAsWritten, EveryKindOfPlaceShowsTextAsWrittenUnlessMarkedRich)
{
    // Every expectation below depends on the program-wide handling; without it the test stops here
    // instead of reporting each place separately.
    ASSERT_TRUE(TextAsWritten::isInstalled()) << "the program installs it at its start";
    QDialog window;
    auto *layout = new QHBoxLayout(&window);
    auto *label = new QLabel(Markup);
    auto *rich = new QLabel(QStringLiteral("<b>Heading</b>"));
    rich->setTextFormat(Qt::RichText);
    auto *tipped = new QLabel(QStringLiteral("Tipped"));
    tipped->setToolTip(Markup + QStringLiteral("\nsecond line"));
    auto *richTip = new QLabel(QStringLiteral("Rich tip"));
    richTip->setToolTip(QStringLiteral("<b>Bold</b> on purpose"));
    // Opts this one widget back into rich tool tips; the next widget's tip, set without it, must
    // stay plain.
    TextAsWritten::allowRichToolTips(richTip);
    auto *button = new QPushButton(QStringLiteral("0 on hand in R&D Store"));
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(rich),
                       static_cast<QWidget *>(tipped), static_cast<QWidget *>(richTip),
                       static_cast<QWidget *>(button)})
        layout->addWidget(w);
    // "[*]" would normally be Qt's modified placeholder, hidden in the title; shown as written, it
    // stays as three characters.
    window.setWindowTitle(QStringLiteral("Bolt [*] M8"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(labelShows(label), Markup);
    EXPECT_EQ(labelShows(rich), QStringLiteral("Heading")) << "rich on purpose stays rich";
    EXPECT_EQ(toolTipAt(tipped), Markup + QStringLiteral("\nsecond line"));
    EXPECT_EQ(toolTipAt(richTip), QStringLiteral("Bold on purpose"));
    EXPECT_EQ(titleShown(&window), QStringLiteral("Bolt [*] M8"));
    // For a normal window, setting modified would turn the placeholder into "*"; here the title
    // must not change.
    window.setWindowModified(true);
    EXPECT_EQ(titleShown(&window), QStringLiteral("Bolt [*] M8")) << "no modified mark put in";
    window.setWindowTitle(QStringLiteral("[*] Bolt"));
    EXPECT_EQ(titleShown(&window), QStringLiteral("[*] Bolt"));

    // Runs pending events once, and repaint forces a paint, so the button has been shown and
    // painted before its text is checked.
    QTest::qWait(0);
    button->repaint();
    // Under Qt's usual rule, "R&D" would make D the mnemonic and show "RD" with the D underlined.
    // The expected text keeps the "&", and mnemonic() finding no key shows that the stored text no
    // longer carries an active ampersand.
    EXPECT_EQ(TextAsWritten::shownMnemonicText(button->text()), QStringLiteral("0 on hand in R&D Store"));
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << "Alt+D is no shortcut of a warehouse's name";
    // A text set later, while shown, the same.
    button->setText(QStringLiteral("3 on hand in P&L Store"));
    button->repaint();
    EXPECT_EQ(TextAsWritten::shownMnemonicText(button->text()), QStringLiteral("3 on hand in P&L Store"));
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());

    // A window that shows its modified mark on purpose keeps it.
    QDialog document;
    // The opt-in must come before the title is set and the window is shown. With it, "Quote[*]"
    // marked modified shows as "Quote*", Qt's standard substitution.
    TextAsWritten::allowTitlePlaceholder(&document);
    document.setWindowTitle(QStringLiteral("Quote[*]"));
    document.setWindowModified(true);
    document.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document));
    EXPECT_EQ(titleShown(&document), QStringLiteral("Quote*"));
}

// A form's own "&" is a shortcut on purpose; a record's text put on the same button later is
// not.
TEST(TextAsWritten, AFormsShortcutStaysAndARecordsTextOnItsButtonIsNone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Form.ui"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In the form file "&amp;" is XML for a single "&", so each button's designed text is "&Save"
    // or "&Other", each with a mnemonic.
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>Form</class><widget class="QWidget" name="Form"><layout class="QHBoxLayout">
<item><widget class="QPushButton" name="saveButton"><property name="text"><string>&amp;Save</string></property></widget></item>
<item><widget class="QPushButton" name="otherButton"><property name="text"><string>&amp;Other</string></property></widget></item>
</layout></widget></ui>)");
    file.close();
    FormLoader::Result form = FormLoader::load(path);
    ASSERT_TRUE(form.ok()) << form.error.toStdString();
    // The loader hands over the top widget, so the test owns it and deletes it on every exit path.
    std::unique_ptr<QWidget> window(form.widget);
    auto *save = window->findChild<QPushButton *>(QStringLiteral("saveButton"));
    auto *other = window->findChild<QPushButton *>(QStringLiteral("otherButton"));
    ASSERT_TRUE(save && other);
    // Replacing a form button's text after loading counts as a record's text: its "&" must not
    // become a mnemonic, while the untouched Save keeps Alt+S.
    other->setText(QStringLiteral("R&D Store"));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    other->repaint();
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(TextAsWritten::shownMnemonicText(other->text()), QStringLiteral("R&D Store"));
    // The shortcut a button takes is its text's mnemonic.
    EXPECT_EQ(QKeySequence::mnemonic(save->text()), QKeySequence(Qt::ALT | Qt::Key_S)) << "the form's Alt+S";
    EXPECT_TRUE(QKeySequence::mnemonic(other->text()).isEmpty()) << "no Alt+D from the record's text";
}

// A label, button or cell too narrow for its text shows the whole in its tool tip.
TEST(TextAsWritten, TextCutByItsSpaceHasTheWholeInItsToolTip)
{
    const QString name = QStringLiteral("Hobart Central Distribution Warehouse, Bay 4");
    QWidget window;
    auto *label = new QLabel(name, &window);
    // A 60-pixel-wide label cannot fit the long warehouse name, so its tool tip must carry the
    // whole name.
    label->setGeometry(0, 0, 60, 20);
    auto *roomy = new QLabel(QStringLiteral("Bay"), &window);
    // "Bay" fits in 200 pixels, so this label gets no tip at all.
    roomy->setGeometry(0, 30, 200, 20);
    auto *button = new QPushButton(QStringLiteral("0 on hand in ") + name, &window);
    button->setGeometry(0, 60, 80, 24);
    auto *table = new QTableView(&window);
    QStandardItemModel model(1, 1);
    // The cell holds Markup plus 300 letters, far wider than a 200-pixel table. Its tip must match
    // the item text exactly, tags included, which only a tip shown as plain text gives after
    // rendered().
    model.setItem(0, 0, new QStandardItem(Markup + QStringLiteral(" ") + QString(300, QLatin1Char('m'))));
    table->setModel(&model);
    table->setGeometry(0, 90, 200, 100);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(toolTipAt(label), name);
    EXPECT_EQ(toolTipAt(roomy), QString()) << "a whole text needs no tool tip";
    // The button's tip goes through the same mnemonic handling as its text before the comparison.
    EXPECT_EQ(TextAsWritten::shownMnemonicText(toolTipAt(button)), QStringLiteral("0 on hand in ") + name);
    const QRect cell = table->visualRect(model.index(0, 0));
    EXPECT_EQ(toolTipAt(table->viewport(), cell.center()), model.item(0, 0)->text());
}

namespace {

class HostTextTest : public HostFixture
{
protected:
    // Every test here starts with a document open and a user signed in.
    void SetUp() override
    {
        HostFixture::SetUp();
        signIn();
    }

    // Selects the sidebar section for the entity, then returns its list-and-detail view. The
    // result is null when the current content is not a dual-list view; a failed selection is
    // recorded but does not stop the test.
    DLListDetailView *section(const char *entity)
    {
        DLMWMainView *view = host->mainWindowController()->selectedMainView();
        EXPECT_TRUE(view->selectSidebarItemWithIdentifier(
            DLMWMainView::sectionIdentifierForEntityName(QLatin1String(entity))));
        auto *content = qobject_cast<DLMWDualListContentView *>(view->currentContentView());
        return content ? content->currentListDetailView() : nullptr;
    }
};

} // namespace

// The record heading and the list's tool tip of an organisation whose name holds markup and
// "&", and the status bar and General preferences of a user whose name does.
TEST_F(HostTextTest, RecordHeadingListToolTipAndSignedInUserShowNamesAsWritten)
{
    // The organisation name mixes non-Latin script, tags and a bare "&", so a wrong guess of rich
    // text or a mnemonic would both change what is shown.
    const QString company = QStringLiteral("株式会社 山田商店 <b>Acme</b> & Söhne");
    const QString person = QStringLiteral("<i>Kim</i> & <b>Co</b>");
    DLPObjectContext *context = host->document()->objectContext();
    ASSERT_TRUE(context->user());
    context->user()->setValueForKey(person, QStringLiteral("name"));
    DLListDetailView *list = section("Organization");
    ASSERT_TRUE(list && list->listModel()->rowCount() > 0);
    auto record = list->listModel()->recordAt(0);
    ASSERT_TRUE(record);
    record->setValueForKey(company, QStringLiteral("name"));
    QString error;
    // The names are saved so they survive closing the document and signing in again.
    ASSERT_TRUE(context->saveChanges(&error)) << error.toStdString();

    // Signed in again, so the status bar reads the user's stored name.
    host->closeDocument();
    // Lets the close finish before signing in again, so the new main window reads the saved user.
    processEvents();
    signIn();
    QMainWindow *main = qobject_cast<QMainWindow *>(host->mainWindowController()->window());
    ASSERT_TRUE(main);
    main->show();
    processEvents();
    QStringList status;
    for (QLabel *label : main->statusBar()->findChildren<QLabel *>())
        status << labelShows(label);
    // Labels are joined with "|" only for searching and for the failure message; "Signed in as "
    // followed by the raw name must appear in one of them.
    EXPECT_TRUE(status.join(QLatin1Char('|')).contains(QStringLiteral("Signed in as ") + person))
        << status.join(QLatin1Char('|')).toStdString();

    list = section("Organization");
    ASSERT_TRUE(list);
    int row = -1;
    // When more than one row matches, the last one is kept; the test needs only that some row
    // shows the organisation.
    for (int r = 0; r < list->listModel()->rowCount(); ++r)
        if (list->listModel()->data(list->listModel()->index(r, 0)).toString() == company)
            row = r;
    ASSERT_GE(row, 0);
    QAbstractItemView *view = nullptr;
    QModelIndex shown;
    // Searches every visible item view under the list, because the section may hold several. The
    // last view and row showing the company are kept.
    for (QAbstractItemView *candidate : list->findChildren<QAbstractItemView *>()) {
        for (int r = 0; candidate->isVisible() && candidate->model() && r < candidate->model()->rowCount(); ++r)
            if (candidate->model()->index(r, 0).data().toString() == company) {
                view = candidate;
                shown = candidate->model()->index(r, 0);
            }
    }
    ASSERT_TRUE(view) << "no list shows the organisation";
    view->setCurrentIndex(shown);
    // Scrolling first keeps the cell inside the viewport, so visualRect gives a point that the
    // help event can hit.
    view->scrollTo(shown);
    processEvents();
    const QRect cell = view->visualRect(shown);
    // The cell's tip must be the full company name, unparsed.
    EXPECT_EQ(toolTipAt(view->viewport(), cell.center()), company) << "the list cell's tool tip";
    QStringList headings;
    for (QLabel *label : list->detailEditView()->findChildren<QLabel *>())
        headings << labelShows(label);
    EXPECT_TRUE(headings.contains(company)) << headings.join(QLatin1Char('|')).toStdString();

    DLPreferences *preferences = DLPreferences::preferencesForDocument(host->document());
    ASSERT_TRUE(preferences);
    // Opens the General pane, so its labels exist before they are searched for the user's name.
    ASSERT_TRUE(preferences->showPaneWithIdentifier(QStringLiteral("DLGeneralPreferencePane")));
    QStringList pane;
    for (QLabel *label : preferences->window()->findChildren<QLabel *>())
        pane << labelShows(label);
    EXPECT_TRUE(pane.contains(person)) << pane.join(QLatin1Char('|')).toStdString();
    // Expects the test-support scan of the main window to find no shown text out of line with what
    // was written.
    EXPECT_EQ(TestSupport::shownTextProblems(main), QStringList());
}
