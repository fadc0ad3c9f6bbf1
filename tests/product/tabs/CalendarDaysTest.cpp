// A day set on any screen is that day on every screen, list, PDF and export, in every time
// zone users bring.
#include "PartiesFixture.h"

#include "AttributeDescription.h"
#include "CalendarDay.h"
#include "DateTyping.h"
#include "DLDetailEditView.h"
#include "DLListDetailView.h"
#include "DLPObjectContext.h"
#include "DLRecordListModel.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "MCDetailEditView.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "OrderedVariantMap.h"
#include "ScopedTimeZone.h"
#include "ScreenTestSupport.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDatepickerPopoverViewController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRDocumentEditPaymentInstallmentsSubViewController.h"
#include "ZVBRDocumentEditPaymentsViewController.h"
#include "ZVBRObjectiveDetailsOpportunityDetailsViewController.h"
#include "ZVBRObjectiveDetailsProjectDetailsViewController.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentEditViewController.h"
#include "ZVBRProductEditExtraFieldsViewController.h"
#include "ZVBRProductListTableModel.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentEditViewController.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <functional>

namespace {

using TestSupport::ScopedTimeZone;
using TestSupport::UserTimeZones;

// The text every place's display is compared with, so a place passes only if it shows the same day
// in the default locale's short format.
QString shortText(const QDate &day)
{
    return QLocale().toString(day, QLocale::ShortFormat);
}

QString shortText(const std::optional<QDate> &day)
{
    // A missing day gives "no date", so it fails any comparison with a real day instead of
    // matching an empty string.
    return day ? shortText(*day) : QStringLiteral("no date");
}

// What a PDF template or a report page writes for the object's value under `path` through
// the date filter ("{{ object.createDate | date }}"); page exports carry the same text.
QString mergedDay(const QVariant &object, const QString &path)
{
    // A template that fails to parse, or an engine error while merging, gives back its error text,
    // which then fails the comparison with the expected day instead of passing unnoticed.
    MiscMergeTemplate page;
    if (!page.parseString(QStringLiteral("{{ object.%1 | date }}").arg(path)))
        return page.errorString();
    MiscMergeEngine engine(&page);
    // The value is offered under the key "object", so `path` is read from it as in a page's "{{
    // object.<path> }}".
    const QString text = engine.executeWithObject(QVariantMap {{QStringLiteral("object"), object}});
    return engine.errorString().isEmpty() ? text : engine.errorString();
}

class CalendarDaysTest : public PartiesFixture
{
protected:
    void TearDown() override
    {
        // Events posted by the screens shown in a test are delivered before the fixture drops the
        // plug-in and the database.
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    // Picks the day in the field's calendar popover, as a user does.
    static void pickDay(ZVBRDatePicker *picker, const QDate &day)
    {
        // The click opens the field's popover. Setting the calendar's selection alone does not
        // emit clicked, so the signal is emitted by hand, as a user's click on the day would emit
        // it, before the popover is closed.
        QTest::mouseClick(picker, Qt::LeftButton);
        QCalendarWidget *calendar = picker->popoverWindowController()->graphicalDatepicker();
        calendar->setSelectedDate(day);
        emit calendar->clicked(day);
        picker->popoverWindowController()->close();
    }

    // Picks the day in the calendar of one of the host's date fields.
    static void pickDay(QDateEdit *edit, const QDate &day)
    {
        // A host date edit has a calendar only when it uses a calendar popup; the assertion stops
        // the test here rather than dereferencing a null widget.
        ASSERT_TRUE(edit && edit->calendarWidget());
        QCalendarWidget *calendar = edit->calendarWidget();
        calendar->setSelectedDate(day);
        emit calendar->clicked(day);
    }

    // The view is resized to its size hint and shown, so its widgets are laid out on screen as a
    // user sees them; a null controller is passed through untouched.
    template<class T> static std::shared_ptr<T> shown(std::shared_ptr<T> controller)
    {
        if (controller) {
            controller->view()->resize(controller->view()->sizeHint());
            controller->view()->show();
        }
        return controller;
    }

    // Each call makes a new tab, so what it shows comes from the project and not from a tab set
    // earlier.
    std::shared_ptr<ZVBRObjectiveDetailsProjectDetailsViewController> projectTab()
    {
        return shown(ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(db->project));
    }

    // The host's own form for the record.
    std::unique_ptr<DLDetailEditView> hostForm(const QString &entity,
                                               const std::shared_ptr<DLPObject> &record)
    {
        // Built from the host's detail-edit configuration for the entity, over the fixture's
        // context.
        auto form = std::make_unique<DLDetailEditView>(
            MCDetailEditView::detailEditConfiguration().value(entity).toMap(), &context());
        form->setModel(record);
        return form;
    }

    // The text of the record's cell under the column of `key` in the host's list.
    static QString hostListText(const QString &entity, const std::shared_ptr<DLPObject> &record,
                                const QString &key)
    {
        // A one-row list with the host's columns for the entity. The column is found by its "Key",
        // and a missing column returns a message that fails the comparison.
        DLRecordListModel list;
        const QVariantList columns = DLListDetailView::listColumnsForEntityName(entity);
        list.setColumns(columns);
        list.setRecords({record});
        for (int column = 0; column < columns.size(); ++column) {
            if (columns.at(column).toMap().value(QStringLiteral("Key")).toString() == key)
                return list.data(list.index(0, column), Qt::DisplayRole).toString();
        }
        return QStringLiteral("no column %1").arg(key);
    }
};

TEST_F(CalendarDaysTest, ADueDateSetInTheObjectiveTabIsThatDayInTheHostsFormAndList)
{
    ScopedTimeZone newYork("America/New_York");
    const QDate day(2026, 3, 15);
    pickDay(projectTab()->dueDatePicker(), day);

    auto form = hostForm(QStringLiteral("Project"), db->project);
    EXPECT_EQ(form->displayedTextForKey(QStringLiteral("dueDate")), shortText(day));
    EXPECT_EQ(hostListText(QStringLiteral("Project"), db->project, QStringLiteral("dueDate")),
              shortText(day));
    // The form's field given up again, as when the form is saved, leaves the day as it is.
    form->commitField(QStringLiteral("dueDate"));
    // The tab is made anew after the commit, so it reads the day back from the project.
    EXPECT_EQ(shortText(projectTab()->dueDatePicker()->dateValue()), shortText(day));
    EXPECT_EQ(hostListText(QStringLiteral("Project"), db->project, QStringLiteral("dueDate")),
              shortText(day));
}

TEST_F(CalendarDaysTest, AStartDateSetInTheHostsFormIsThatDayInTheObjectiveTab)
{
    ScopedTimeZone auckland("Pacific/Auckland");
    const QDate day(2026, 12, 20);
    auto form = hostForm(QStringLiteral("Project"), db->project);
    pickDay(qobject_cast<QDateEdit *>(form->editorForKey(QStringLiteral("startDate"))), day);
    // The host keeps the start date as a date-time, so the tab has to take the day out of it.
    ASSERT_TRUE(db->project->valueForKey(QStringLiteral("startDate")).toDateTime().isValid());

    EXPECT_EQ(shortText(projectTab()->startDatePicker()->dateValue()), shortText(day));
}

// A due date typed in the host's form by a user in one zone and moved in the objective's tab by
// a user in another is the day last chosen for a user in a third: in the tab, the host's form
// and list, and a PDF.
TEST_F(CalendarDaysTest, ADayMovedByUsersInOtherZonesIsTheDayChosenForEveryone)
{
    // Each trip sets the day in one zone, moves it in a second and reads it in a third. The trips
    // include zones far ahead of UTC and far behind it, and ones with half-hour offsets (Kolkata,
    // St John's).
    const struct
    {
        const char *setIn;
        const char *movedIn;
        const char *readIn;
    } trips[] = {
        {"Pacific/Auckland", "Europe/Berlin", "America/New_York"},
        {"Pacific/Kiritimati", "Pacific/Honolulu", "Pacific/Kiritimati"},
        {"Australia/Sydney", "America/Los_Angeles", "Australia/Sydney"},
        {"Asia/Kolkata", "America/St_Johns", "Asia/Kolkata"},
    };
    const QLocale before;
    // The typed texts "20/12/26" and "22/12/26" are read day first, so the locale is fixed for the
    // typing and restored after all trips.
    QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
    const QDate set(2026, 12, 20);
    const QDate moved(2026, 12, 22);
    const QString project = QStringLiteral("Project");
    const QString due = QStringLiteral("dueDate");
    // Each trip starts from the day the previous trip moved to, so typing the 20th changes the
    // stored value every time.
    for (const auto &trip : trips) {
        const std::string name
            = std::string(trip.setIn) + " to " + trip.movedIn + " to " + trip.readIn;
        {
            ScopedTimeZone zone(trip.setIn);
            auto form = hostForm(project, db->project);
            // Made editable so that the typing reaches the field.
            form->setEditable(true);
            auto *field = qobject_cast<QDateEdit *>(form->editorForKey(due));
            ASSERT_TRUE(field);
            // Ending with Tab leaves the field, as a user finishing the entry does.
            DateTyping::type(field, QStringLiteral("20/12/26"), DateTyping::Ending::Tab);
            save();
            EXPECT_EQ(hostListText(project, db->project, due), shortText(set))
                << name << ": where it was set";
        }
        {
            ScopedTimeZone zone(trip.movedIn);
            auto tab = projectTab();
            // In the second zone, the tab must first show the day set in the first zone before the
            // day is moved.
            EXPECT_EQ(tab->dueDatePicker()->dateValue(), set) << name << ": where it is moved";
            DateTyping::type(tab->dueDatePicker(), QStringLiteral("22/12/26"),
                             DateTyping::Ending::Tab);
            save();
        }
        // Every reader is made in the third zone: the tab, the host's form and list, and the merge
        // a PDF uses.
        ScopedTimeZone zone(trip.readIn);
        EXPECT_EQ(shortText(projectTab()->dueDatePicker()->dateValue()), shortText(moved))
            << name << ": the tab";
        EXPECT_EQ(hostForm(project, db->project)->displayedTextForKey(due), shortText(moved))
            << name << ": the form";
        EXPECT_EQ(hostListText(project, db->project, due), shortText(moved))
            << name << ": the host's list";
        EXPECT_EQ(mergedDay(KVC::wrap(db->project), due), shortText(moved)) << name << ": a PDF";
        ScreenTest::runPostedEvents();
    }
    QLocale::setDefault(before);
}

// Each place where a user sets a day without a time, and every place that shows that day.
TEST_F(CalendarDaysTest, EveryPlaceShowsTheDaySetInItInEveryZone)
{
    using Shown = QList<std::pair<const char *, QString>>;
    struct Place
    {
        const char *name;
        std::function<void(const QDate &)> set;
        std::function<Shown(const QDate &)> shown;
    };
    // One invoice, payment and product serve every place, zone and day, so each set overwrites the
    // value the previous round left.
    auto invoice = personInvoice("100", QStringLiteral("Days"));
    ASSERT_TRUE(invoice);
    auto payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
    payment->setPaymentAmount(dec("40"));
    auto product = ZVBRProductService::initWithProductService(db->product);
    ASSERT_TRUE(product);
    // The product editor's Extra Date 1 field is found by its object name.
    const auto extraDateField
        = [](const std::shared_ptr<ZVBRProductEditExtraFieldsViewController> &editor) {
              return editor->view()->findChild<QDateEdit *>(QStringLiteral("extraDate1TextField"));
          };
    const QString project = QStringLiteral("Project");

    // Each place pairs a way of setting a day with the places that show it; `shown` uses the day
    // only where the expected text depends on it.
    const Place places[] = {
        {"a project's due date in its tab",
         [&](const QDate &day) { pickDay(projectTab()->dueDatePicker(), day); },
         [&](const QDate &) -> Shown {
             return {
                 {"the tab", shortText(projectTab()->dueDatePicker()->dateValue())},
                 {"the host's form",
                  hostForm(project, db->project)->displayedTextForKey(QStringLiteral("dueDate"))},
                 {"the host's list", hostListText(project, db->project, QStringLiteral("dueDate"))},
                 {"a PDF or report page",
                  mergedDay(KVC::wrap(db->project), QStringLiteral("dueDate"))}};
         }},
        {"a project's start date in the host's form",
         [&](const QDate &day) {
             auto form = hostForm(project, db->project);
             pickDay(qobject_cast<QDateEdit *>(form->editorForKey(QStringLiteral("startDate"))),
                     day);
         },
         [&](const QDate &) -> Shown {
             return {
                 {"the tab", shortText(projectTab()->startDatePicker()->dateValue())},
                 {"the host's form",
                  hostForm(project, db->project)->displayedTextForKey(QStringLiteral("startDate"))},
                 {"a PDF or report page",
                  mergedDay(KVC::wrap(db->project), QStringLiteral("startDate"))}};
         }},
        {"a document's date in its editor",
         [&](const QDate &day) {
             pickDay(shown(std::make_shared<ZVBRDocumentEditGenericSubViewController>(invoice))
                         ->createDatePicker(),
                     day);
         },
         [&](const QDate &) -> Shown {
             auto pane = shown(std::make_shared<ZVBRDocumentEditGenericSubViewController>(invoice));
             return {{"the editor", shortText(pane->createDatePicker()->dateValue())},
                     {"the PDF's letterhead",
                      mergedDay(KVC::wrap(invoice), QStringLiteral("createDate"))}};
         }},
        {"a document's due date in its payments tab",
         [&](const QDate &day) {
             pickDay(shown(ZVBRDocumentEditPaymentsViewController::initForDocument(invoice))
                         ->dueDatePicker(),
                     day);
         },
         [&](const QDate &) -> Shown {
             auto pane = shown(std::make_shared<ZVBRDocumentEditGenericSubViewController>(invoice));
             auto plan = shown(
                 ZVBRDocumentEditPaymentInstallmentsSubViewController::initForDocument(invoice));
             return {{"the editor's header", shortText(pane->dueDatePicker()->dateValue())},
                     {"the instalments' label", plan->dueDateTextField()->text()},
                     {"the PDF's letterhead",
                      mergedDay(KVC::wrap(invoice), QStringLiteral("dueDate"))}};
         }},
        {"an instalment's date in its table",
         [&](const QDate &day) {
             auto plan = shown(
                 ZVBRDocumentEditPaymentInstallmentsSubViewController::initForDocument(invoice));
             // The invoice has no instalment at first, so one segment is added the first time;
             // later rounds rewrite the first row.
             if (plan->tableData().isEmpty())
                 plan->tableControlAction(
                     ZVBRDocumentEditPaymentInstallmentsSubViewController::AddSegment);
             QAbstractItemModel *model = plan->tableView()->model();
             model->setData(model->index(0, 0), day, Qt::EditRole); // what its date field writes
         },
         [&](const QDate &) -> Shown {
             auto plan = shown(
                 ZVBRDocumentEditPaymentInstallmentsSubViewController::initForDocument(invoice));
             QAbstractItemModel *model = plan->tableView()->model();
             // The raw stored value of the first row, merged on its own as the payment plan's
             // date.
             const QVariant stored = plan->tableData().value(0).toMap().value(
                 QLatin1String(ZVBRDocumentEditPaymentInstallmentsSubViewController::DateKey));
             return {{"the table", model->data(model->index(0, 0), Qt::DisplayRole).toString()},
                     {"its date field",
                      shortText(model->data(model->index(0, 0), Qt::EditRole).toDate())},
                     {"the PDF's payment plan",
                      mergedDay(QVariantMap {{QStringLiteral("date"), stored}},
                                QStringLiteral("date"))}};
         }},
        {"a payment's date in its editor",
         [&](const QDate &day) {
             auto editor = shown(ZVBRPaymentEditViewController::initForPayment(payment));
             pickDay(editor->paymentDatePicker(), day);
         },
         [&](const QDate &) -> Shown {
             auto editor = shown(ZVBRPaymentEditViewController::initForPayment(payment));
             return {
                 {"the editor", shortText(editor->paymentDatePicker()->date())},
                 {"the receipt",
                  mergedDay(QVariantMap {{QStringLiteral("paymentDate"), payment->paymentDate()}},
                            QStringLiteral("paymentDate"))}};
         }},
        {"a product's Extra Date 1 in its editor",
         [&](const QDate &day) {
             pickDay(extraDateField(shown(
                         zvbrViewControllerFromNIB<ZVBRProductEditExtraFieldsViewController>(product))),
                     day);
         },
         [&](const QDate &day) -> Shown {
             auto editor
                 = shown(zvbrViewControllerFromNIB<ZVBRProductEditExtraFieldsViewController>(product));
             // The export writes the day in ISO form, such as "2026-12-20" for 20 December. A
             // match is reported as the short text so that one comparison serves every place; any
             // other text is reported as it is and fails.
             const QString iso = ZVBRProductListTableModel::textOf(product->extraDate1());
             return {{"the editor", shortText(extraDateField(editor)->date())},
                     {"the product list's export",
                      iso == day.toString(Qt::ISODate) ? shortText(day) : iso}};
         }},
    };

    // Every zone in UserTimeZones, each with one day of the southern summer and one of the
    // northern.
    for (const char *zone : UserTimeZones) {
        ScopedTimeZone inZone(zone);
        // A day of the southern summer and one of the northern.
        for (const QDate &day : {QDate(2026, 12, 20), QDate(2026, 3, 15)}) {
            for (const Place &place : places) {
                place.set(day);
                for (const auto &[where, text] : place.shown(day))
                    EXPECT_EQ(text, shortText(day))
                        << zone << ": " << place.name << ", shown in " << where;
                // Events posted by one place's screens are delivered before the next place is set.
                ScreenTest::runPostedEvents();
            }
        }
    }
}

// A day picked or typed in one zone, and the day a record was made on, is that day for a user
// reading it in a zone a day behind: on every screen that sets it and on the PDF. Every day the
// schema declares is written through one of these screens.
TEST_F(CalendarDaysTest, ADaySetInOneZoneIsThatDayWhereverItIsRead)
{
    using Shown = QList<std::pair<const char *, QString>>;
    // Records for every place that sets a day; the payment's and the retainer's dates are typed
    // rather than picked, which covers the typing path.
    auto invoice = personInvoice("100", QStringLiteral("Picked"));
    auto payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
    payment->setPaymentAmount(dec("40"));
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, db->project);
    retainer->setPaymentAmount(dec("500"));
    ASSERT_TRUE(invoice && payment && retainer);
    auto product = ZVBRProductService::initWithProductService(db->product);
    const auto extraDateField
        = [](const std::shared_ptr<ZVBRProductEditExtraFieldsViewController> &editor) {
              return editor->view()->findChild<QDateEdit *>(QStringLiteral("extraDate1TextField"));
          };
    const auto opportunityTab = [&] {
        return shown(ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(
            db->opportunity));
    };
    const auto documentPane = [&] {
        return shown(std::make_shared<ZVBRDocumentEditGenericSubViewController>(invoice));
    };
    struct Place
    {
        const char *name;
        const char *attribute; // the schema's, or none for a value the product keeps itself
        std::function<void(const QDate &)> set;
        std::function<Shown()> shown;
    };
    const QString due = QStringLiteral("dueDate");
    const QString start = QStringLiteral("startDate");
    // Each place names the schema attribute it writes; after the trips, these names are checked
    // against every day attribute the schema declares.
    const Place places[] = {
        {"a document's date in its editor", "Estimate.createDate",
         [&](const QDate &day) { pickDay(documentPane()->createDatePicker(), day); },
         [&]() -> Shown {
             return {{"the editor", shortText(documentPane()->createDatePicker()->dateValue())},
                     {"the PDF", mergedDay(KVC::wrap(invoice), QStringLiteral("createDate"))}};
         }},
        {"a document's due date in its editor", "Estimate.dueDate",
         [&](const QDate &day) { pickDay(documentPane()->dueDatePicker(), day); },
         [&]() -> Shown {
             return {{"the editor", shortText(documentPane()->dueDatePicker()->dateValue())},
                     {"the PDF", mergedDay(KVC::wrap(invoice), due)}};
         }},
        {"a project's start date in its tab", "Project.startDate",
         [&](const QDate &day) { pickDay(projectTab()->startDatePicker(), day); },
         [&]() -> Shown {
             return {{"the tab", shortText(projectTab()->startDatePicker()->dateValue())},
                     {"a report page", mergedDay(KVC::wrap(db->project), start)}};
         }},
        {"a project's due date in its tab", "Project.dueDate",
         [&](const QDate &day) { pickDay(projectTab()->dueDatePicker(), day); },
         [&]() -> Shown {
             return {{"the tab", shortText(projectTab()->dueDatePicker()->dateValue())},
                     {"a report page", mergedDay(KVC::wrap(db->project), due)}};
         }},
        {"a job's start date in its tab", "Opportunity.startDate",
         [&](const QDate &day) { pickDay(opportunityTab()->startDatePicker(), day); },
         [&]() -> Shown {
             return {{"the tab", shortText(opportunityTab()->startDatePicker()->dateValue())},
                     {"a report page", mergedDay(KVC::wrap(db->opportunity), start)}};
         }},
        {"a job's forecast date in its tab", "Opportunity.dueDate",
         [&](const QDate &day) { pickDay(opportunityTab()->forecastDatePicker(), day); },
         [&]() -> Shown {
             return {{"the tab", shortText(opportunityTab()->forecastDatePicker()->dateValue())},
                     {"a report page", mergedDay(KVC::wrap(db->opportunity), due)}};
         }},
        {"a product's Extra Date 1 in its editor", "ProductService.extraDate1",
         [&](const QDate &day) {
             pickDay(extraDateField(shown(
                         zvbrViewControllerFromNIB<ZVBRProductEditExtraFieldsViewController>(product))),
                     day);
         },
         [&]() -> Shown {
             auto editor
                 = shown(zvbrViewControllerFromNIB<ZVBRProductEditExtraFieldsViewController>(product));
             return {{"the editor", shortText(extraDateField(editor)->date())}};
         }},
        {"a payment's date typed in its editor", nullptr,
         [&](const QDate &day) {
             auto editor = shown(ZVBRPaymentEditViewController::initForPayment(payment));
             // The text typed is the day's short format in the current locale, as a user would
             // type it.
             DateTyping::type(editor->paymentDatePicker(), shortText(day), DateTyping::Ending::Tab);
         },
         [&]() -> Shown {
             auto editor = shown(ZVBRPaymentEditViewController::initForPayment(payment));
             return {{"the editor", shortText(editor->paymentDatePicker()->date())},
                     {"the receipt", mergedDay(KVC::wrap(payment), QStringLiteral("paymentDate"))}};
         }},
        {"a retainer's date typed in its editor", nullptr,
         [&](const QDate &day) {
             auto editor = shown(ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer));
             DateTyping::type(editor->paymentDatePicker(), shortText(day), DateTyping::Ending::Tab);
         },
         [&]() -> Shown {
             auto editor = shown(ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer));
             return {{"the editor", shortText(editor->paymentDatePicker()->date())},
                     {"a report page", mergedDay(KVC::wrap(retainer), QStringLiteral("paymentDate"))}};
         }},
    };

    // Each trip reads in a zone far behind the one where the day was set. Kiritimati and Honolulu
    // show the same clock time a calendar day apart, and Etc/GMT+12 is twelve hours behind UTC,
    // because Etc names invert the sign.
    const struct
    {
        const char *setIn;
        const char *readIn;
    } trips[] = {
        {"Australia/Sydney", "America/New_York"},
        {"Pacific/Kiritimati", "Pacific/Honolulu"},
        {"Pacific/Apia", "Etc/GMT+12"},
        {"Pacific/Kiritimati", "Pacific/Pago_Pago"},
    };
    // The clock stands at nine on the 16th in the setting zone, so the invoice made then has the
    // 16th as its day there, while the screens set the 15th.
    const QDate today(2026, 12, 16);
    for (const auto &trip : trips) {
        // Set at nine in the morning, when the day before has not ended where it is read.
        const QDate day = today.addDays(-1);
        std::shared_ptr<ZVBRDocument> made;
        {
            ScopedTimeZone zone(trip.setIn);
            // The moment is built in the zone in force. Nine on the 16th in Sydney, at UTC+11 in
            // December, is 22:00 UTC on the 15th, which is still the afternoon of the 15th in New
            // York.
            clock.set(QDateTime(today, QTime(9, 0), QTimeZone::systemTimeZone()));
            made = personInvoice("100", QStringLiteral("Made today"));
            for (const Place &place : places)
                place.set(day);
            // All the places' values are saved together once per trip, and a failed save reports
            // the context's last error.
            ASSERT_TRUE(context().saveChanges()) << context().lastError().toStdString();
            ScreenTest::runPostedEvents();
        }
        ScopedTimeZone zone(trip.readIn);
        for (const Place &place : places) {
            for (const auto &[where, text] : place.shown())
                EXPECT_EQ(text, shortText(day)) << place.name << " set in " << trip.setIn
                                                << ", read in " << trip.readIn << " in " << where;
        }
        // The invoice's own creation day must read as the 16th, although in the reading zone its
        // moment falls on the 15th.
        EXPECT_EQ(mergedDay(KVC::wrap(made), QStringLiteral("createDate")), shortText(today))
            << "an invoice made at nine on the 16th in " << trip.setIn << ", read in "
            << trip.readIn;
        ScreenTest::runPostedEvents();
    }

    // The wall's proof: every day the schema declares is set on a screen above.
    QStringList covered;
    // Places without an attribute, the payment and the retainer, add nothing to the list.
    for (const Place &place : places) {
        if (place.attribute)
            covered << QString::fromLatin1(place.attribute);
    }
    // Any attribute the standard schema marks as a day must be among those listed, so a new day
    // attribute fails here until a place above sets it.
    for (const EntityDescription *entity : EntitySchema::standard().entities()) {
        for (const AttributeDescription &attribute : entity->attributes()) {
            if (!attribute.day)
                continue;
            EXPECT_TRUE(covered.contains(entity->name() + u'.' + attribute.name))
                << entity->name().toStdString() << "." << attribute.name.toStdString()
                << " is a day no screen above sets";
        }
    }
}


// An instalment typed for a day is kept as that day, wherever the invoice was made and read:
// held to the day the invoice was made, not to the moment, which is another day elsewhere.
TEST_F(CalendarDaysTest, AnInstalmentTypedForADayIsThatDayInEveryZone)
{
    using Plan = ZVBRDocumentEditPaymentInstallmentsSubViewController;
    // Each case makes the invoice on 1 March 2027 at a local time in a zone, types an instalment
    // date, and gives the day the instalment must keep. In the second case, 00:30 on 1 March in
    // Kiritimati is 10:30 UTC on 28 February; the 28th typed there is kept as the 1st, the
    // invoice's own day where it was made.
    const struct
    {
        const char *madeIn;
        QTime madeAt;
        QDate typed;
        QDate kept;
    } cases[] = {
        {"America/New_York", QTime(20, 0), QDate(2027, 3, 1), QDate(2027, 3, 1)},
        {"Pacific/Kiritimati", QTime(0, 30), QDate(2027, 2, 28), QDate(2027, 3, 1)},
        {"Pacific/Kiritimati", QTime(0, 30), QDate(2027, 3, 2), QDate(2027, 3, 2)},
        {"Pacific/Pago_Pago", QTime(23, 30), QDate(2027, 3, 1), QDate(2027, 3, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.madeIn) + " " + c.typed.toString(Qt::ISODate).toStdString());
        auto invoice = personInvoice("100", QStringLiteral("Instalments"));
        ASSERT_TRUE(invoice);
        {
            ScopedTimeZone madeIn(c.madeIn);
            // The create date is a moment in the zone in force, while the due date is passed
            // through CalendarDay::storedDate as a day.
            invoice->setCreateDate(QDateTime(QDate(2027, 3, 1), c.madeAt));
            invoice->setDueDate(CalendarDay::storedDate(QDate(2027, 3, 31)));
            auto plan = shown(Plan::initForDocument(invoice));
            // One instalment row is added and its first cell set.
            plan->tableControlAction(Plan::AddSegment);
            QAbstractItemModel *model = plan->tableView()->model();
            model->setData(model->index(0, 0), c.typed, Qt::EditRole); // what its date field writes
        }
        // The plan is read back in four zones, from Berlin to Pago Pago. In each zone, both the
        // table's edit value and the merged stored value must be the kept day.
        for (const char *zone : {"Europe/Berlin", "Pacific/Kiritimati", "America/New_York", "Pacific/Pago_Pago"}) {
            ScopedTimeZone readIn(zone);
            auto plan = shown(Plan::initForDocument(invoice));
            QAbstractItemModel *model = plan->tableView()->model();
            const QVariant stored = plan->tableData().value(0).toMap().value(QLatin1String(Plan::DateKey));
            EXPECT_EQ(model->data(model->index(0, 0), Qt::EditRole).toDate(), c.kept) << zone;
            EXPECT_EQ(mergedDay(QVariantMap {{QStringLiteral("date"), stored}}, QStringLiteral("date")),
                      shortText(c.kept))
                << zone << ", the PDF's payment plan";
        }
        // Events posted by this case's screens are delivered before the next case makes its
        // invoice.
        ScreenTest::runPostedEvents();
    }
}

} // namespace
