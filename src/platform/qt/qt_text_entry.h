// The text entry widgets of the Qt host: the string-input dialog and the text field over
// the game screen. Both take the desktop's input method, so that Japanese is typed
// through it; the engine judges what they return.
#pragma once
#include <QDialog>

#include "platform/host.h"
#include "platform/qt/qt_window.h"

// `runModal` shows a dialog modally as the host shows its boxes; with an autoplay file the
// file's `type` and `key` events fill the dialog, one every `autoMs`.
bool QtInputDialog(InputDialogSpec* spec, QWidget* parent, int (*runModal)(QDialog&), int autoMs);

void QtOpenTextField(const TextFieldSpec& spec, ScreenView* view, MessageSink sink);
void QtCloseTextField();
std::string QtTextFieldText();
void QtSetTextFieldText(const std::string& utf8);
