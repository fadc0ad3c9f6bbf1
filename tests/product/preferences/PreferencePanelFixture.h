#pragma once

#include "PartiesFixture.h"

#include "MCUserDefaults.h"
#include "Screenshots.h"
#include "ViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPreferenceItem.h"

#include <QWidget>
#include <memory>

// A signed-in sample database and a panel shown the way a preference host shows it:
// made fresh, its view shown (the panel reads the stored values) and hidden when another
// panel is chosen (the panel saves).
class PreferencePanelFixture : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // Signing in builds the tree, which registers the panels' titles.
        ZVBRLocalHelper::preferenceItems();
    }

    template<class Panel> std::shared_ptr<Panel> showPanel(QSize size = QSize(520, 360))
    {
        auto panel = std::make_shared<Panel>();
        panel->view()->resize(size);
        panel->view()->show();
        return panel;
    }

    // The panel as the preference hosts make it: from its item in the tree built at sign-in.
    template<class Panel> std::shared_ptr<Panel> panelFromTree(const QString &className)
    {
        for (const auto &group : ZVBRLocalHelper::preferenceItems()) {
            for (const auto &item : group->childItems()) {
                if (item->identifier() == className)
                    return std::dynamic_pointer_cast<Panel>(item->createViewController());
            }
        }
        return nullptr;
    }

    static void leave(const std::shared_ptr<ViewController> &panel) { panel->view()->hide(); }

    QVariantMap preferenceData() const
    {
        return defaults().dictionaryForKey(QStringLiteral("ZVBRPreferenceData"));
    }
    void setPreferenceData(const QVariantMap &data)
    {
        ASSERT_TRUE(defaults().setDictionary(data, QStringLiteral("ZVBRPreferenceData")));
    }

    static void screenshot(QWidget *view, const QString &name)
    {
        EXPECT_FALSE(TestSupport::saveScreenshot(view, name).isEmpty()) << name.toStdString();
    }
};
