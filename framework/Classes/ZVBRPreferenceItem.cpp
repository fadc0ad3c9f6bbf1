/*
 * Holds a preference pane's identifier, title, view controller class name and icon exactly as
 * given; create returns a new item in a shared pointer.
 */
#include "ZVBRPreferenceItem.h"

ZVBRPreferenceItem::ZVBRPreferenceItem(const QString &identifier, const QString &title,
                                       const QString &viewControllerClassName, const QIcon &image)
    : m_identifier(identifier)
    , m_title(title)
    , m_viewControllerClassName(viewControllerClassName)
    , m_image(image)
{}

ZVBRPreferenceItemPtr ZVBRPreferenceItem::create(const QString &identifier, const QString &title,
                                                 const QString &viewControllerClassName, const QIcon &image)
{
    return std::make_shared<ZVBRPreferenceItem>(identifier, title, viewControllerClassName, image);
}
