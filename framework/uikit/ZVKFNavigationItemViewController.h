#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <memory>

// What a view controller shown by ZVBRNavigationViewController may answer besides its
// title: an icon and child items (one level deep, shown after it). Items that do not adopt
// it have no icon and no children.
class ZVKFNavigationItemViewController
{
public:
    virtual ~ZVKFNavigationItemViewController();

    virtual QIcon image() const { return QIcon(); }
    virtual QList<std::shared_ptr<QObject>> children() const { return {}; }
};
