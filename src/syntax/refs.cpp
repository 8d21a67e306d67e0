// References: "N G R" and the object number a value names.
#include "syntax.h"

namespace pdftext {

// Reads "N G R" at p: N saturates at 0x7FFFFFFF, the generation is skipped unread, and R must not
// be followed by a letter or digit; *after is the index past R.
bool read_ref(const uint8_t* d, int end, int p, int32_t* num, int* after) {
    if (p < 0 || p >= end || !is_digit(d[p])) return false;
    uint32_t n = 0;
    while (p < end && is_digit(d[p])) {
        n = n * 10u + (uint32_t)(d[p] - '0');
        if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
        p++;
    }
    int g = skip_ws(d, p, end);
    // White space must separate the two numbers, so "12 0R" is read but "120 R" is not.
    if (g == p || g >= end || !is_digit(d[g])) return false;
    while (g < end && is_digit(d[g])) g++;
    int r = skip_ws(d, g, end);
    if (r >= end || d[r] != 'R' || (r + 1 < end && is_alnum(d[r + 1]))) return false;
    *num = (int32_t)n;
    *after = r + 1;
    return true;
}

int obj_num_at(const uint8_t* d, int end, int p) {
    // Zero, a negative value or no digit gives -1.
    int v = parse_int_at(d, end, &p);
    return v > 0 ? v : -1;
}

}  // namespace pdftext
