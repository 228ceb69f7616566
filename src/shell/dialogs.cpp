// Message boxes that scripts open.
#include "shell/dialogs.h"

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/text_conv.h"
#include "shell/window.h"

BoxAnswer ShowModalBox(const std::string& titleCp932, const std::string& textCp932, BoxButtons buttons) {
    host->StopTimer();
    PlayerWait wait;
    BoxAnswer answer = host->MessageBox(Cp932ToUtf8(titleCp932), Cp932ToUtf8(textCp932), buttons, BoxIcon::None);
    if (app.timerRunning) host->StartTimer(30);
    return answer;
}

namespace {

// The target of yesnobox and okcancelbox: `%` and a variable number.
int32_t ReadAnswerVariable(const char* command) {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '%')
        ReportError("構文エラー", Sjis(std::string(command) + "の引数は数字変数です。"));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    NumVar(n);
    return n;
}

void ReadMessageAndTitle(std::string* message, std::string* title) {
    ReadStringExpr(message);
    ExpectComma();
    ReadStringExpr(title);
}

// mesbox message, title
void CmdMesbox() {
    std::string message, title;
    ReadMessageAndTitle(&message, &title);
    ShowModalBox(title, message, BoxButtons::Ok);
}

void Question(const char* command, BoxButtons buttons, BoxAnswer yes) {
    int32_t n = ReadAnswerVariable(command);
    ExpectComma();
    std::string message, title;
    ReadMessageAndTitle(&message, &title);
    NumVar(n) = ShowModalBox(title, message, buttons) == yes ? 1 : 0;
}

// yesnobox %var, message, title
void CmdYesnobox() { Question("yesnobox", BoxButtons::YesNo, BoxAnswer::Yes); }

// okcancelbox %var, message, title
void CmdOkcancelbox() { Question("okcancelbox", BoxButtons::OkCancel, BoxAnswer::Ok); }

}  // namespace

void RegisterDialogCommands() {
    SetCommandHandler("mesbox", CmdMesbox);
    SetCommandHandler("yesnobox", CmdYesnobox);
    SetCommandHandler("okcancelbox", CmdOkcancelbox);
}
