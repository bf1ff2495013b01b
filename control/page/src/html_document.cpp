#include "html_document.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace corvane {

// The header before each block the parser is given.
struct alignas(std::max_align_t) HtmlDocument::Block {
    Block* previous;
    Block* next;
};

void* HtmlDocument::allocate(void* document, size_t size) {
    auto* self = static_cast<HtmlDocument*>(document);
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block)
        throw std::bad_alloc();
    block->previous = nullptr;
    block->next = self->blocks_;
    if (self->blocks_)
        self->blocks_->previous = block;
    self->blocks_ = block;
    return block + 1;
}

void HtmlDocument::deallocate(void* document, void* pointer) {
    if (!pointer)
        return;
    auto* self = static_cast<HtmlDocument*>(document);
    Block* block = static_cast<Block*>(pointer) - 1;
    (block->previous ? block->previous->next : self->blocks_) = block->next;
    if (block->next)
        block->next->previous = block->previous;
    std::free(block);
}

HtmlDocument::HtmlDocument(std::string_view page) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &HtmlDocument::allocate;
    options.deallocator = &HtmlDocument::deallocate;
    options.userdata = this;
    // Parse errors are of no use here, and each one keeps a copy of the open elements: deep pages would
    // take time and memory growing with the square of their depth.
    options.max_errors = 0;
    try {
        output_ = gumbo_parse_with_options(&options, page.data(), page.size());
    } catch (...) {
        freeBlocks(); // memory ran out: what the parser holds goes
        throw;
    }
}

HtmlDocument::~HtmlDocument() {
    freeBlocks();
}

void HtmlDocument::freeBlocks() {
    // The parser's own teardown recurses through the tree; freeing its blocks needs no tree at all.
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

void HtmlDocument::ForEachElement(const std::function<void(const GumboNode& element)>& visit) const {
    std::vector<const GumboNode*> pending{output_->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT) {
            visit(*node);
            children = &node->v.element.children;
        }
        // Pushed last to first, so that children are visited in their order.
        for (unsigned i = children ? children->length : 0; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
}

} // namespace corvane
