#include "Screenshots.h"
#include "UikitTestSupport.h"
#include "ZVBRMessageViewController.h"
#include "ZVBRPluginBundle.h"

#include <QLabel>
#include <gtest/gtest.h>

class MessageViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zvbrSetPluginBundle(std::shared_ptr<const Bundle>(UikitTest::productBundle(), [](const Bundle *) {}));
    }
    void TearDown() override { zvbrSetPluginBundle(nullptr); }
};

TEST_F(MessageViewControllerTest, ShowsSubjectAndMessageFromItsForm)
{
    struct Case
    {
        const char *name;
        std::shared_ptr<ZVBRMessageViewController> controller;
        QString subject;
        QString message;
    };
    const Case cases[] = {
        {"message and subject",
         ZVBRMessageViewController::messageViewControllerWithMessage(QStringLiteral("Save the record first."),
                                                                     QStringLiteral("Not saved")),
         QStringLiteral("Not saved"), QStringLiteral("Save the record first.")},
        {"no subject", ZVBRMessageViewController::messageViewControllerWithMessage(QStringLiteral("Nothing here.")),
         QStringLiteral(""), QStringLiteral("Nothing here.")},
        {"error without suggestion",
         ZVBRMessageViewController::messageViewControllerWithError(QStringLiteral("Access denied"), QString()),
         QStringLiteral("Access denied"), QStringLiteral("")},
    };
    for (const Case &c : cases) {
        c.controller->view();
        EXPECT_TRUE(c.controller->loadError().isEmpty()) << c.name << qPrintable(c.controller->loadError());
        ASSERT_NE(c.controller->subjectLabel(), nullptr) << c.name;
        EXPECT_EQ(c.controller->subjectLabel()->text(), c.subject) << c.name;
        EXPECT_EQ(c.controller->messageLabel()->text(), c.message) << c.name;
    }
    cases[0].controller->view()->resize(480, 240);
    EXPECT_FALSE(TestSupport::saveScreenshot(cases[0].controller->view(), QStringLiteral("ZVBRMessageViewController")).isEmpty());
    // Setting after the view loaded shows at once.
    const auto &controller = cases[0].controller;
    controller->setSubject(QString());
    controller->setMessage(QStringLiteral("Changed"));
    EXPECT_EQ(controller->subjectLabel()->text(), QStringLiteral(""));
    EXPECT_EQ(controller->messageLabel()->text(), QStringLiteral("Changed"));
}
