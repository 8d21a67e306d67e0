// The interpreter's own pieces: the tokenizer of content streams and the
// operator table, shared by lex.cpp, ops.cpp and interp.cpp.
#pragma once

#include "text/text.h"

namespace pdftext {

// Operands gathered for the next operator, kept small: forms recurse
// through interp_content_full with operands of their own.
struct operands {
    double v[OPERAND_LIMIT];
    int n = 0;
    char name[NAME_LEN] = {};
    int has_name = 0;
    // The last inline dictionary since the last operator: [dict_at,
    // dict_end) of the stream, dict_at -1 when none (BDC's properties).
    int dict_at = -1, dict_end = 0;

    double last(double dflt) const { return n > 0 ? v[n - 1] : dflt; }
};

enum { OP_MAX = 15 };

enum token_kind {
    TOK_END,       // the data ended, or inline image data ran to its end
    TOK_NUMBER,    // num
    TOK_STRING,    // decoded into the string buffer
    TOK_ARRAY,     // a '[': the array's elements follow, read with next_in_array
    TOK_NAME,      // written into the operands' name
    TOK_QUOTE,     // ' or " (op[0])
    TOK_OPERATOR,  // op, op_len letters ("T*" included); inline image data skipped after ID
    TOK_NOTHING,   // white space, a comment, an inline dictionary, a stray byte
};

struct token {
    token_kind kind;
    double num;
    char op[OP_MAX + 1];
    int op_len;
};

enum array_item { ARR_END, ARR_STRING, ARR_NUMBER, ARR_NOTHING };

// Reads a content stream a token at a time (text/lex.h).
struct lexer {
    const uint8_t* d;
    int len;
    int pos = 0;

    // The next token; strings go into `str` (emptied first), names into o.
    token_kind next(token* t, buf* str, operands* o);
    // The next element of an array: a string (its bytes at *s, *n of
    // them: in place when it has no escapes, else decoded into `str`), a
    // number (*num), or the end of the array or of the data.
    array_item next_in_array(buf* str, const uint8_t** s, int* n, double* num);
};


// Acts on operator op (1 or 2 letters) with operands o; false when it is
// not one the text needs.  `pending` is the string Tj, ' and " show.
bool run_operator(interp_state* st, const char* op, int op_len, const operands& o, buf* pending);
// True when op is one that run_operator acts on.
bool text_operator(const char* op, int op_len);
// The quote operators: the next line, then the pending string.
void quote_op(interp_state* st, char q, const operands& o, buf* pending);
// Shows decoded string bytes through the selected font, or without one.
void show(interp_state* st, const buf& s);
void show_bytes(interp_state* st, const uint8_t* s, int n);
// Shows a TJ array whose '[' the lexer has read, to its end, for the raw
// builder with a simple font on an unrotated baseline through the
// identity CTM (the common case, in one pass with the pen in locals);
// false, with nothing read, for any other case.
bool raw_array(interp_state* st, lexer* lx);
// The same for the clean builder and the page model, with any font: the
// array's strings shown with one pen; false, with nothing read, for any
// other builder or without a font.
bool model_array(interp_state* st, lexer* lx);
// Runs the form XObject named in o (Do).
void do_xobject(interp_state* st, const operands& o);

}  // namespace pdftext
