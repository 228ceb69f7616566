// The expression evaluator: a tokenizer that decides where the expression
// ends, a conversion to postfix order with two precedence levels, and a stack
// evaluation. All arithmetic is signed 32-bit with wrap-around.
#include <cstdint>
#include <vector>

#include "engine/decode_cache.h"
#include "engine/error.h"
#include "engine/nesting.h"
#include "engine/readers.h"
#include "engine/variables.h"

namespace {

enum class Kind : uint8_t { Operand, Operator, Open, Close, Negate };

struct Token {
    Kind kind;
    char op;        // '+', '-', '*', '/', '%' (mod)
    bool negate;    // an Open token after an odd number of signs
    int32_t value;
};

// Reused between calls: `tokens` grows as nested expressions (array subscripts) are
// read and shrinks back when each one ends; `postfix` and `stack` serve one evaluation
// at a time, because evaluation reads nothing from the script.
std::vector<Token> tokens;
std::vector<Token> postfix;
std::vector<int32_t> stack;

// Decoded expressions of the two commonest forms: a literal `[-]digits` or a variable
// `%digits`, with nothing after them that continues the expression.
struct DecodedOperand {
    DecodedSpan span;
    int32_t end = 0;
    bool variable = false;
    int32_t value = 0;   // the literal, or the variable number (0 to 4095)
};
constexpr uint32_t kDecodedOperandMask = 8191;
DecodedOperand decodedOperands[kDecodedOperandMask + 1];

inline bool ContinuesExpression(const char* s);

}  // namespace

bool DecodeSimpleOperand(const char* s, int32_t pos, SimpleOperand* out) {
    int32_t p = pos;
    bool variable = false, negative = false;
    if (s[p] == '%') {
        variable = true;
        ++p;
    } else if (s[p] == '-') {
        negative = true;
        ++p;
    }
    int32_t first = p;
    uint32_t value = 0;
    while (s[p] >= '0' && s[p] <= '9') value = value * 10 + uint32_t(s[p++] - '0');
    int32_t digits = p - first;
    if (digits == 0 || digits > kMaxNumberDigits) return false;
    if (variable && value >= uint32_t(kVariableCount)) return false;
    while (IsBlank(s[p])) ++p;
    if (ContinuesExpression(s + p)) return false;
    out->variable = variable;
    out->value = int32_t(negative ? 0u - value : value);
    out->end = p;
    return true;
}

namespace {

// Decodes the simple forms at `pos` into `d`; false for anything else, which is then
// read the usual way (and reports its own errors).
bool DecodeOperandAt(const char* s, int32_t pos, DecodedOperand* d) {
    SimpleOperand o;
    if (!DecodeSimpleOperand(s, pos, &o) || !d->span.Remember(s, pos, o.end)) return false;
    d->end = o.end;
    d->variable = o.variable;
    d->value = o.value;
    return true;
}

[[noreturn]] void BadExpression() { ReportError("エラー", Utf8ToCp932("式が間違っています")); }
[[noreturn]] void BadParentheses() { ReportError("エラー", Utf8ToCp932("式のカッコの対応が間違っています")); }

struct TokenScope {
    size_t base;
    TokenScope() : base(tokens.size()) {}
    ~TokenScope() { tokens.resize(base); }
};

inline bool IsModWord(const char* s) {
    return (s[0] == 'm' || s[0] == 'M') && (s[1] == 'o' || s[1] == 'O') && (s[2] == 'd' || s[2] == 'D') &&
           (s[3] == ' ' || s[3] == '\t' || s[3] == '\n');
}

// A byte that continues an expression after a complete operand.
inline bool ContinuesExpression(const char* s) {
    switch (*s) {
    case '(': case ')': case '*': case '+': case '/': case '-': return true;
    case 'm': case 'M': return IsModWord(s);
    default: return false;
    }
}

inline void Emit(Kind kind, char op, int32_t value = 0) { postfix.push_back(Token{kind, op, false, value}); }

// Tokens [i, end) to postfix; `*`, `/` and mod bind tighter than `+` and `-`.
void Convert(size_t i, size_t end) {
    char additive = 0, multiplicative = 0;
    while (i < end) {
        const Token t = tokens[i];
        switch (t.kind) {
        case Kind::Operator:
            if (t.op == '+' || t.op == '-') {
                if (additive) Emit(Kind::Operator, additive);
                additive = t.op;
                multiplicative = 0;
            } else {
                multiplicative = t.op;
            }
            ++i;
            break;
        case Kind::Operand:
            postfix.push_back(t);
            if (multiplicative) Emit(Kind::Operator, multiplicative);
            ++i;
            break;
        case Kind::Open: {
            size_t j = i + 1;
            for (int depth = 1; j < end; ++j) {
                if (tokens[j].kind == Kind::Open) ++depth;
                else if (tokens[j].kind == Kind::Close && --depth == 0) break;
            }
            Convert(i + 1, j);
            if (t.negate) Emit(Kind::Negate, 0);
            if (multiplicative) Emit(Kind::Operator, multiplicative);
            i = j < end ? j + 1 : end;
            break;
        }
        case Kind::Close:
        case Kind::Negate:
            BadExpression();
        }
    }
    if (additive) Emit(Kind::Operator, additive);
}

int32_t Apply(char op, int32_t left, int32_t right) {
    switch (op) {
    case '+': return int32_t(uint32_t(left) + uint32_t(right));
    case '-': return int32_t(uint32_t(left) - uint32_t(right));
    case '*': return int32_t(uint32_t(left) * uint32_t(right));
    case '/':
        if (right == 0) ReportError("０除算エラー", Utf8ToCp932("０で除算しました。"));
        if (right == -1) return int32_t(0u - uint32_t(left));   // INT32_MIN / -1 wraps
        return left / right;
    default:
        if (right == 0) ReportError("０除算エラー", Utf8ToCp932("０で剰余演算しました。"));
        if (right == -1) return 0;
        return left % right;
    }
}

int32_t Evaluate() {
    stack.clear();
    for (const Token& t : postfix) {
        if (t.kind == Kind::Operand) {
            stack.push_back(t.value);
        } else if (t.kind == Kind::Negate) {
            if (stack.empty()) BadExpression();
            stack.back() = int32_t(0u - uint32_t(stack.back()));
        } else {
            if (stack.size() < 2) BadExpression();
            int32_t right = stack.back();
            stack.pop_back();
            stack.back() = Apply(t.op, stack.back(), right);
        }
    }
    if (stack.size() != 1) BadExpression();
    return stack.back();
}

}  // namespace

// expression := term (('+' | '-') term)*;  term := factor (('*' | '/' | 'mod') factor)*
// factor := '-'* (number | '(' expression ')')
int32_t ReadExpression() {
    SkipBlanks();
    if (!debugState.windowOpen) {   // a variable read is traced: decode it every time then
        const char* script = engine.scriptText.data();
        int32_t pos = engine.scriptPos;
        DecodedOperand& d = decodedOperands[DecodeSlot(pos, kDecodedOperandMask)];
        if (d.span.Matches(script, int32_t(engine.scriptText.size()), pos) || DecodeOperandAt(script, pos, &d)) {
            engine.scriptPos = d.end;
            return d.variable ? vars.num[d.value] : d.value;
        }
    }
    NestingGuard guard;
    TokenScope scope;
    const char* s = engine.scriptText.data();
    int depth = 0;
    bool lastOperand = false, negate = false;
    for (;;) {
        SkipBlanks();
        const char* p = s + engine.scriptPos;
        char c = *p;
        if (c == '\0') break;
        if (c == '(') {
            if (++depth > kMaxNesting) BadExpression();
            tokens.push_back(Token{Kind::Open, 0, negate, 0});
            negate = false;
            ++engine.scriptPos;
        } else if (c == ')') {
            --depth;
            tokens.push_back(Token{Kind::Close, 0, false, 0});
            ++engine.scriptPos;
        } else if (c == '*' || c == '+' || c == '/' || (c == '-' && lastOperand)) {
            if (!lastOperand) BadExpression();
            tokens.push_back(Token{Kind::Operator, c, false, 0});
            lastOperand = false;
            ++engine.scriptPos;
        } else if (c == '-') {
            negate = !negate;   // a sign: it binds to the operand or group that follows
            ++engine.scriptPos;
        } else if (IsModWord(p)) {
            if (!lastOperand) BadExpression();
            tokens.push_back(Token{Kind::Operator, '%', false, 0});
            lastOperand = false;
            engine.scriptPos += 4;
        } else if (lastOperand) {
            if (depth != 0) BadParentheses();
            break;
        } else {
            int32_t value = ReadNumber();
            if (negate) value = int32_t(0u - uint32_t(value));
            negate = false;
            tokens.push_back(Token{Kind::Operand, 0, false, value});
            lastOperand = true;
            // The usual case: one operand and nothing that continues it.
            if (tokens.size() == scope.base + 1 && !ContinuesExpression(s + engine.scriptPos)) return value;
        }
    }
    postfix.clear();
    Convert(scope.base, tokens.size());
    return Evaluate();
}
