#include "Bundle.h"
#include "HostAppTestSupport.h"
#include "MCNibLoadingView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FormView : public MCNibLoadingView
{
public:
    explicit FormView(const Bundle *bundle)
        : m_bundle(bundle)
    {}
    QString nibLoadingViewNibName() const override { return QStringLiteral("FormView"); }
    const Bundle *nibLoadingViewBundle() const override { return m_bundle; }
    int awakenings = 0;
    QLabel *greeting = nullptr;

protected:
    void mcAwakeFromNib() override
    {
        ++awakenings;
        greeting = findChild<QLabel *>(QStringLiteral("greeting"));
    }

private:
    const Bundle *m_bundle;
};

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(NibLoadingViewTest, LoadsItsFormOnceThenAwakes)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("Resources/FormView.ui")),
              R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>FormView</class>
 <widget class="QWidget" name="FormView"><layout class="QVBoxLayout" name="layout">
  <item><widget class="QLabel" name="greeting"><property name="text"><string>Hello</string></property></widget></item>
 </layout></widget></ui>)");
    Bundle bundle(folder.path());
    FormView view(&bundle);
    EXPECT_TRUE(view.awakeFromNibIfNeeded());
    EXPECT_TRUE(MCNibLoadingView::awakeIfNeeded(&view));
    EXPECT_EQ(view.awakenings, 1);
    ASSERT_NE(view.greeting, nullptr);
    EXPECT_EQ(view.greeting->text(), QStringLiteral("Hello"));

    // Without a form the view still awakes (it builds itself); a broken form is logged.
    QTemporaryDir empty;
    Bundle none(empty.path());
    FormView bare(&none);
    EXPECT_TRUE(bare.awakeFromNibIfNeeded());
    EXPECT_EQ(bare.awakenings, 1);
    EXPECT_EQ(bare.nibView(), nullptr);

    writeFile(empty.filePath(QStringLiteral("Resources/FormView.ui")), "<ui><widget");
    FormView broken(&none);
    LogCapture log;
    EXPECT_FALSE(broken.awakeFromNibIfNeeded());
    EXPECT_EQ(broken.awakenings, 1);
    EXPECT_EQ(log.lines().size(), 1);
}
