// An HTML page parsed as a browser parses it, by libgumbo's HTML5 tokenizer and tree construction. Every
// block the parser allocates is owned here and freed without walking the tree, and the tree is walked
// without recursion, so a page nested arbitrarily deep never exhausts the stack.
#pragma once

#include <functional>
#include <gumbo.h>
#include <string_view>

namespace corvane {

class HtmlDocument {
public:
    // Parses `page`, which must outlive the document: the tree's source positions point into it.
    explicit HtmlDocument(std::string_view page);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Calls `visit` for every element of the document's tree, parents before their children. The contents
    // of <template> elements are no part of the document and are not visited.
    void ForEachElement(const std::function<void(const GumboNode& element)>& visit) const;

private:
    struct Block;
    static void* allocate(void* document, size_t size);
    static void deallocate(void* document, void* pointer);
    void freeBlocks();

    Block* blocks_ = nullptr; // the parser's live blocks, linked both ways
    GumboOutput* output_ = nullptr;
};

} // namespace corvane
