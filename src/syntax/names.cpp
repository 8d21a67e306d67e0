// Resource name tables: the "/Name N 0 R" pairs of a /Font or /XObject
// dictionary.
#include "syntax/dict.h"
#include "syntax.h"

#include <cstring>

namespace pdftext {

// Collects up to 128 (name, object number) pairs of the dictionary that
// starts at s.  Only the first integer after a name is taken, and names in
// nested dictionaries count too.  A name is 1 to 63 regular characters.
int parse_name_refs(const uint8_t* d, int end, int s, name_table* t) {
    if (end <= s) return 0;
    // The dictionary's end: the second '>' of the >> that closes the first
    // <<, or end when none does.
    int c = dict_close(d, end, s);
    int dend = c < 0 ? end : c + 1;
    if (dend <= s + 1) return 0;

    int count = 0;
    for (int j = s; j + 1 < dend;) {
        if (d[j] != '/') { j++; continue; }
        int k = j + 1;
        // A name runs over regular characters, so /F1.0 is one name.
        while (k < dend && is_regular(d[k])) k++;
        int len = k - (j + 1);
        if (len < 1 || len > NAME_LEN - 1 || k >= dend) { j++; continue; }
        int p = skip_ws(d, k, dend);
        if (p >= dend || !is_digit(d[p])) { j++; continue; }
        int q = p;
        int v = parse_int_at(d, dend, &q);
        if (v <= 0) { j++; continue; }
        memcpy(t->names[count], d + j + 1, (size_t)len);
        t->names[count][len] = 0;
        t->nums[count] = v;
        count++;
        if (count == NAME_SLOTS || q + 2 >= dend) break;
        j = q + 1;
    }
    return count;
}

}  // namespace pdftext
