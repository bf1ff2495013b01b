// The server item: the inkmark object as Excel embeds it, with its extent and its presentation.
#pragma once

#include "corvane/ole/server_item.h"

class CVexelSrvDoc;

class CVexelSrvSrvrItem : public COleServerItem {
public:
    // A new object is 40 mm x 17 mm.
    static constexpr LONG kDefaultWidth = 4000;
    static constexpr LONG kDefaultHeight = 1700;

    explicit CVexelSrvSrvrItem(CVexelSrvDoc* document);

    CVexelSrvDoc* GetDocument() const;

    void Serialize(CArchive& ar) override;
    BOOL OnGetExtent(DWORD aspect, CSize& size) override;
    // The extent's logical units mapped onto whatever the context's viewport is.
    BOOL OnDraw(CDC* dc, CSize& size) override;
    // Opening shows the object in place instead of in a window of its own.
    void OnOpen() override;
};
