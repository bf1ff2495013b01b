/*
 * Keeps icons scaled to the one cell size that Create sets, so Create comes first; calling it
 * again drops the stored icons.
 */
#include "corvane/ui/controls.h"
#include "icon_shape.h"

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_icons.clear();
    return TRUE;
}

int CImageList::Add(HICON icon) {
    if (!icon || m_cx <= 0)
        return -1;
    // The list owns this scaled copy, so a handle from GetIcon is valid only while the list keeps
    // it.
    m_icons.push_back(std::make_unique<IconShape>(
        IconShape{icon->picture.scaled(m_cx, m_cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)}));
    return GetImageCount() - 1;
}

HICON CImageList::GetIcon(int index) const {
    return index >= 0 && index < GetImageCount() ? m_icons[size_t(index)].get() : nullptr;
}
