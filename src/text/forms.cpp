// The document's decoded forms: kept once decoded, so that a form drawn on
// every page is decoded once; a form that cannot change the text is kept
// as that fact alone.
#include <cstring>
#include <mutex>

#include "text/lex.h"

namespace pdftext {

const form_cache::form* form_cache::find(int num) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = forms_.find(num);
    return it == forms_.end() ? nullptr : it->second.get();
}

const form_cache::form* form_cache::keep(int num, buf* content, bool inert) {
    const uint64_t len = inert ? 0 : content->len;
    std::lock_guard<std::mutex> g(lock_);
    if (len > FORM_CACHE_LIMIT - bytes_) return nullptr;
    form* kept = nullptr;
    status s = no_throw([&] {
        std::unique_ptr<form> f(new form{buf(), inert});
        auto at = forms_.emplace(num, nullptr);
        if (!at.second) return status::failed;  // kept already: callers look first
        at.first->second = std::move(f);
        kept = at.first->second.get();
        return status::ok;
    });
    if (s != status::ok || !kept) return nullptr;
    if (!inert) kept->content = std::move(*content);
    bytes_ += len;
    return kept;
}

bool content_is_inert(const uint8_t* d, int len) {
    if (!d || len <= 0) return true;
    buf str;
    operands o;
    lexer lx{d, len};
    token t;
    uint64_t depth = 0;  // q levels opened inside the form
    for (;;) {
        token_kind k = lx.next(&t, &str, &o);
        if (k == TOK_END) break;
        if (k == TOK_ARRAY || k == TOK_QUOTE) return false;  // shown (a TJ array, ' and ")
        if (k != TOK_OPERATOR) continue;
        // Marked content: the clean builder reads BMC, BDC and EMC.
        if (t.op_len == 3) return false;
        if (!text_operator(t.op, t.op_len)) continue;
        if (t.op_len == 1 && t.op[0] == 'q') {
            depth++;
        } else if (t.op_len == 1 && t.op[0] == 'Q') {
            if (depth == 0) return false;  // restores a state saved outside
            depth--;
        } else if (t.op_len == 2 && t.op[0] == 'c' && t.op[1] == 'm') {
            if (depth == 0) return false;  // the matrix would outlive the form
        } else if (!(t.op_len == 2 && ((t.op[0] == 'E' && t.op[1] == 'T') || (t.op[0] == 'I' && t.op[1] == 'D')))) {
            return false;  // text state, text position, showing or Do
        }
    }
    return depth == 0;
}

}  // namespace pdftext
