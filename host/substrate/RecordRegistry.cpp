/*
 * Maintains RecordRegistry's pages. A key splits into a page index (key >> 9) and a slot (its low
 * 9 bits), so key 1000 lands on page 1, slot 488. insert and removeAt keep each page's count and
 * the total size in step. pageFor remembers the page found last, so consecutive keys skip the hash
 * lookup.
 */
#include "RecordRegistry.h"

RecordRegistry::Page *RecordRegistry::pageFor(qint64 key) const
{
    const qint64 index = pageIndexOf(key);
    if (m_lastPage && m_lastIndex == index)
        return m_lastPage;
    const auto it = m_pages.find(index);
    if (it == m_pages.end())
        return nullptr;
    m_lastIndex = index;
    m_lastPage = it->second.get();
    return m_lastPage;
}

void RecordRegistry::insert(qint64 key, DLPObject *record)
{
    if (!record) {
        remove(key);
        return;
    }
    Page *page = pageFor(key);
    if (!page) {
        const qint64 index = pageIndexOf(key);
        // A newly made page becomes the remembered page at once, because the next key is likely to
        // fall on it.
        page = m_pages.emplace(index, std::make_unique<Page>()).first->second.get();
        m_lastIndex = index;
        m_lastPage = page;
    }
    DLPObject *&slot = page->entries[slotOf(key)];
    // Size grows only when the slot was empty, so replacing one record with another leaves the
    // counts unchanged.
    if (!slot) {
        ++page->count;
        ++m_size;
    }
    slot = record;
}

void RecordRegistry::remove(qint64 key)
{
    if (Page *page = pageFor(key))
        removeAt(key, *page, slotOf(key));
}

void RecordRegistry::remove(qint64 key, const DLPObject *record)
{
    Page *page = pageFor(key);
    // The key is removed only if the slot still holds this record, so a record destroyed after
    // being replaced cannot unregister its replacement.
    if (page && page->entries[slotOf(key)] == record)
        removeAt(key, *page, slotOf(key));
}

void RecordRegistry::removeAt(qint64 key, Page &page, int slot)
{
    if (!page.entries[slot])
        return;
    page.entries[slot] = nullptr;
    --m_size;
    if (--page.count > 0)
        return;
    // An empty page goes: records that are let go of free their pages too.
    if (m_lastPage == &page)
        m_lastPage = nullptr;
    m_pages.erase(pageIndexOf(key));
}

void RecordRegistry::clear()
{
    m_pages.clear();
    m_size = 0;
    m_lastPage = nullptr;
}
