#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing {
class Environment;
}

namespace TestSupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relativePath);
// The source tree's root (for resources/ and the like).
QString sourcePath(const QString &relativePath);

} // namespace TestSupport

namespace TestSupport {

// A bundle folder whose Resources are the source tree's resources/ (linked, not copied),
// made once per test program; the plug-in's bundle in tests.
QString pluginBundlePath();

} // namespace TestSupport

#include <QStringList>

namespace TestSupport {

// Collects the log lines written while it lives, instead of printing them.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    QStringList lines;
};

} // namespace TestSupport

namespace TestSupport {

// Test programs that run the host program register this once (at namespace scope):
//     [[maybe_unused]] const auto *env = TestSupport::addPrivateUserFoldersEnvironment();
// The program's settings (recent databases) and data folders (logs) then go to a private
// folder for the run, never the user's own.
::testing::Environment *addPrivateUserFoldersEnvironment();

} // namespace TestSupport

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QWidget;

namespace TestSupport {

// Types the text into the widget key by key, as the user does; unlike QTest::keyClicks it also
// types what no key of an English keyboard gives ("₹", "€", "é").
void typeText(QWidget *widget, const QString &text);
// The titles of a pop-up's items, in order.
QStringList itemTitles(const QComboBox *popUp);
// The display texts of a list's column, row by row.
QStringList columnTexts(const QAbstractItemView *view, int column = 0);
// Drags the right edge of the column's title with the mouse until the column is `width` wide,
// as the user sizes a column (a table's or a tree's).
void dragColumnWidth(QAbstractItemView *view, int column, int width);
// Drags the title of the column with the mouse onto the place of the column `onto`, as the user
// moves a column (a table's or a tree's); nothing moves where the titles are not movable.
void dragColumnTitle(QAbstractItemView *view, int column, int onto);

// Opens the editor of the table's cell (row, column) as a double click does and types the text
// into it in place of what it shows, without ending the edit; the editor, or nullptr (the test
// failed) when the cell opens none that takes text.
QLineEdit *typeIntoCell(QAbstractItemView *view, int row, int column, const QString &text);

// The ways a user leaves the pop-up of a table cell being edited: Tab or Escape without a
// choice, a click on another row without a choice, or a choice with the keys (the next item,
// or the first, "None") and then Tab.
enum class PopUpLeaving { Tab, Escape, ClickElsewhere, ChooseNext, ChooseFirst };
const char *describe(PopUpLeaving how);
constexpr PopUpLeaving AllPopUpLeavings[] = {PopUpLeaving::Tab, PopUpLeaving::Escape,
                                             PopUpLeaving::ClickElsewhere, PopUpLeaving::ChooseNext,
                                             PopUpLeaving::ChooseFirst};
// Opens the pop-up of the cell (row, column) as the user does and leaves it that way. The view
// needs another row for a click elsewhere.
void leavePopUpCell(QAbstractItemView *view, int row, int column, PopUpLeaving how);

} // namespace TestSupport
