#include "text/text_input.h"

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/modal_loop.h"
#include "engine/query_commands.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/text_conv.h"

namespace {

constexpr size_t kMaxPlayerText = 255;

// The characters a desktop's input method gives where the code page has its own form
// (the wave dash, the double bar, the minus, the dash and the currency signs), to that form.
char32_t CodePageForm(char32_t c) {
    switch (c) {
    case 0x301C: return 0xFF5E;
    case 0x2016: return 0x2225;
    case 0x2212: return 0xFF0D;
    case 0x2014: return 0x2015;
    case 0x00A2: return 0xFFE0;
    case 0x00A3: return 0xFFE1;
    case 0x00AC: return 0xFFE2;
    default: return c;
    }
}

std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The next character of UTF-8 text at `i`; a byte that starts none is one character.
char32_t NextCodePoint(std::string_view s, size_t* i) {
    unsigned char c = uint8_t(s[*i]);
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0 || *i + size_t(more) >= s.size()) {
        ++*i;
        return more == 0 ? c : 0xFFFD;
    }
    char32_t v = more == 0 ? c : more == 1 ? (c & 0x1F) : more == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= more; ++k) {
        unsigned char t = uint8_t(s[*i + size_t(k)]);
        if ((t >> 6) != 2) {
            ++*i;
            return 0xFFFD;
        }
        v = (v << 6) | (t & 0x3F);
    }
    *i += size_t(more) + 1;
    return v;
}

// One character to CP932; "?" when it has no form there.
std::string CharToCp932(char32_t c) {
    if (c < 0x20 || c == 0x7F) return "";   // a single-line field keeps no control character
    if (c < 0x80) return std::string(1, char(c));
    std::string bytes = Utf8ToCp932(EncodeUtf8(CodePageForm(c)));
    bool whole = bytes.size() == 1 ? uint8_t(bytes[0]) >= 0xA1 && uint8_t(bytes[0]) <= 0xDF
                                   : bytes.size() == 2 && IsLeadByte(uint8_t(bytes[0]));
    return whole ? bytes : "?";
}

}  // namespace

std::string PlayerTextToCp932(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        std::string c = CharToCp932(NextCodePoint(utf8, &i));
        if (out.size() + c.size() > kMaxPlayerText) break;
        out += c;
    }
    return out;
}

bool AllFullWidth(std::string_view s) {
    for (size_t i = 0; i < s.size(); i += 2)
        if (!IsLeadByte(uint8_t(s[i]))) return false;
    return true;
}

bool IsNumberText(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] >= '0' && s[i] <= '9') && !(i == 0 && s[i] == '-')) return false;
    return true;
}

namespace {

// The operands of an input dialog, and the rules its text must keep.
struct InputRequest {
    std::string prompt, defaultText;   // CP932
    int32_t maxBytes = 0;              // -1: a number
    bool fullWidthOnly = false;
    bool sizeGiven = false;
    int32_t dialogWidth = 0, dialogHeight = 0, fieldWidth = 0, fieldHeight = 0;
    std::string result;                // CP932
};

void Refuse(const char* title, const char* message) {
    host->MessageBox(title, message, BoxButtons::Ok, BoxIcon::None);
}

// Wrong input is not an error: a box says what is wrong and the dialog stays open.
bool AcceptInput(const std::string& utf8, void* context) {
    InputRequest& r = *static_cast<InputRequest*>(context);
    std::string text = PlayerTextToCp932(utf8);
    if (r.maxBytes < 0) {
        if (!IsNumberText(text)) {
            Refuse("数値入力", "数値を入力してください。");
            return false;
        }
    } else if (text.empty()) {
        Refuse("文字列入力", "文字列を入力してください。");
        return false;
    } else if (int64_t(text.size()) > r.maxBytes) {
        Refuse("文字列入力", "文字列が長すぎます。");
        return false;
    } else if (r.fullWidthOnly && !AllFullWidth(text)) {
        Refuse("文字列入力", "全て全角文字で入力してください。");
        return false;
    }
    r.result = std::move(text);
    return true;
}

// The four sizes when a comma follows the last fixed operand.
void ReadSizes(InputRequest& r) {
    if (!NextIsComma()) return;
    r.sizeGiven = true;
    r.dialogWidth = NextExpression();
    r.dialogHeight = NextExpression();
    r.fieldWidth = NextExpression();
    r.fieldHeight = NextExpression();
}

// The dialog is modal: no command runs, no trap is examined and nothing animates until
// it closes.
void RunInputDialog(InputRequest& r) {
    InputDialogSpec spec;
    spec.title = r.maxBytes < 0 ? "数値入力" : "文字列入力";
    spec.prompt = Cp932ToUtf8(r.prompt);
    spec.text = Cp932ToUtf8(r.defaultText);
    if (r.sizeGiven) {
        spec.dialogWidth = r.dialogWidth;
        spec.dialogHeight = r.dialogHeight;
        spec.fieldWidth = r.fieldWidth;
        spec.fieldHeight = r.fieldHeight;
    }
    spec.accept = AcceptInput;
    spec.context = &r;
    spec.escapeCloses = !r.defaultText.empty();
    if (!host->InputDialog(&spec)) r.result = r.defaultText;
}

// input $var, prompt, default, maxBytes, fullWidthOnly [, four sizes]
// inputstr $var, prompt, maxBytes, fullWidthOnly [, four sizes]
void StringInput(const char* message, bool withDefault) {
    std::string& target = QueryStrTarget(message);
    InputRequest r;
    ExpectComma();
    ReadStringExpr(&r.prompt);
    if (withDefault) {
        ExpectComma();
        ReadStringExpr(&r.defaultText);
    }
    r.maxBytes = NextExpression();
    r.fullWidthOnly = NextExpression() != 0;
    ReadSizes(r);
    RunInputDialog(r);
    target = r.result;
}

// input $var, prompt, default, maxBytes, fullWidthOnly [, dialog w, h, field w, h]
void CmdInput() { StringInput("inputの第一引数は文字変数です。", true); }

// inputstr $var, prompt, maxBytes, fullWidthOnly [, dialog w, h, field w, h]
void CmdInputstr() { StringInput("inputstrの第一引数は文字変数です。", false); }

// inputnum %var, prompt [, dialog w, h, field w, h]
void CmdInputnum() {
    int32_t& target = QueryNumTarget("構文エラー", "inputnumの第一引数は数字変数です。");
    InputRequest r;
    r.maxBytes = -1;
    ExpectComma();
    ReadStringExpr(&r.prompt);
    ReadSizes(r);
    RunInputDialog(r);
    target = DecimalValue(r.result);
}

// Tab, Enter and Escape pressed in the field, which never sees them.
void FieldKey(int key) {
    if (key == Key::Tab) {
        lastResult.number = 1;
        input.leftClicked = true;
    } else if (key == Key::Enter) {
        input.leftClicked = true;
    } else if (key == Key::Escape) {
        if (host->TextFieldText().empty()) input.leftClicked = true;
        else host->SetTextFieldText("");
    }
}

// textfield $var, left, top, right, bottom, fontWidth, fontHeight, fullWidthOnly
void CmdTextfield() {
    lastResult.number = 0;
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '$')
        ReportError("エラー", Utf8ToCp932("textfield命令の第一引数は文字列変数です"));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    StrVar(n);
    TextFieldSpec spec;
    spec.left = NextExpression();
    spec.top = NextExpression();
    int32_t right = NextExpression(), bottom = NextExpression();
    spec.width = right - spec.left + 1;
    spec.height = bottom - spec.top + 1;
    spec.fontWidth = NextExpression();
    spec.fontHeight = NextExpression();
    bool fullWidthOnly = NextExpression() != 0;
    spec.face = "ＭＳ ゴシック";
    spec.text = Cp932ToUtf8(StrVar(n));
    host->OpenTextField(spec);
    input.leftClicked = false;
    ModalLoop loop(true);
    for (;;) {
        if (!loop.Turn(2)) break;   // a reset or the end: nothing is stored
        if (!loop.handled) {
            loop.Animate();
            loop.Rest(1);
            continue;
        }
        if (loop.seen.type == MsgType::FieldKey) FieldKey(loop.seen.param);
        // A left click anywhere else in the window confirms the text too.
        if (!input.leftClicked) {
            loop.Animate();
            loop.Rest(1);
            continue;
        }
        input.leftClicked = false;
        std::string text = PlayerTextToCp932(host->TextFieldText());
        if (fullWidthOnly && !AllFullWidth(text)) {
            Refuse("文字列入力", "全て全角文字で入力してください。");
            continue;
        }
        StrVar(n) = std::move(text);
        break;
    }
    host->CloseTextField();
}

}  // namespace

const CommandEntry kTextInputList[] = {
    {"input", CmdInput},
    {"inputstr", CmdInputstr},
    {"inputnum", CmdInputnum},
    {"textfield", CmdTextfield},
};
const CommandTable textInputCommands{kTextInputList};
