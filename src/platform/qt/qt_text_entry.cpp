/*
 * Provides two ways to type text: a modal dialog that runs to completion inside one call, and a
 * single line edit that stays open over the game view between calls. The dialog writes its text
 * back to the spec only when it is accepted. The open field lives in one file-wide record, which
 * placement, autoplay and the text accessors all check before use. Opening a field closes the
 * previous one first, and closing undoes the hooks on the view and autoplay before the record is
 * freed.
 */
#include "platform/qt/qt_text_entry.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/autoplay.h"
#include "platform/font_raster.h"
#include "platform/text_conv.h"

namespace {

QString FamilyFor(const char* utf8Face) {
    std::string family = MatchedFontFamily(Utf8ToCp932(utf8Face));
    return QString::fromStdString(family);
}

// ---- the input dialog ---------------------------------------------------------------

// Escape and the window's close request are the dialog's cancel, which only a dialog
// with a text to fall back on obeys.
class InputBox final : public QDialog {
public:
    InputBox(QWidget* parent, bool escapeCloses)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), escapeCloses_(escapeCloses) {}
    // When refused, the dialog stays open and its modal loop goes on. Autoplay's reject() calls
    // pass through here too, so a scripted Escape obeys the same rule.
    void reject() override {
        if (escapeCloses_) QDialog::reject();
    }

private:
    bool escapeCloses_;
};

}  // namespace

// Blocks in runModal until the dialog closes and returns true only if it was accepted. All the
// lambdas capture locals by reference, which holds because none of them runs after this function
// returns.
bool QtInputDialog(InputDialogSpec* spec, QWidget* parent, int (*runModal)(QDialog&), int autoMs) {
    InputBox dialog(parent, spec->escapeCloses);
    dialog.setWindowTitle(QString::fromStdString(spec->title));
    dialog.setFont(QFont(FamilyFor("ＭＳ Ｐゴシック"), 9));
    // The template's dialog units: a quarter of the font's mean character width across,
    // an eighth of its height down.
    QFontMetrics metrics(dialog.font());
    double unitX = metrics.averageCharWidth() / 4.0, unitY = metrics.height() / 8.0;
    // With a mean character width of 8 and a height of 16, both units are 2 pixels, so the 227 by
    // 53 template becomes 454 by 106.
    auto units = [&](int x, int y, int w, int h) {
        return QRect(int(std::lround(x * unitX)), int(std::lround(y * unitY)), int(std::lround(w * unitX)),
                     int(std::lround(h * unitY)));
    };
    auto* prompt = new QLabel(QString::fromStdString(spec->prompt), &dialog);
    prompt->setGeometry(units(7, 7, 213, 13));
    auto* field = new QLineEdit(QString::fromStdString(spec->text), &dialog);
    field->setGeometry(units(7, 26, 153, 17));
    auto* button = new QPushButton("決定", &dialog);
    button->setGeometry(units(180, 25, 40, 20));
    button->setDefault(true);
    QSize size = units(0, 0, 227, 53).size();
    // One positive measure is enough to switch the whole layout from the template to the spec's
    // sizes. At 96 dpi, 72 points become 96 pixels.
    if (spec->dialogWidth > 0 || spec->dialogHeight > 0 || spec->fieldWidth > 0 || spec->fieldHeight > 0) {
        // Points at the screen's own density; the button takes the field's height and top.
        auto px = [](int points, int dpi) { return int(std::lround(points * double(dpi) / 72.0)); };
        int dpiX = dialog.logicalDpiX(), dpiY = dialog.logicalDpiY();
        size = QSize(px(spec->dialogWidth, dpiX), px(spec->dialogHeight, dpiY));
        field->resize(px(spec->fieldWidth, dpiX), px(spec->fieldHeight, dpiY));
        // Keeps the button's template width and leaves 20 points between it and the right edge.
        button->setGeometry(size.width() - button->width() - px(20, dpiX), field->y(), button->width(),
                            field->height());
    }
    dialog.setFixedSize(size);
    field->setFocus();
    field->selectAll();

    QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
        std::string text = field->text().toStdString();
        // A refused text leaves the dialog open with the entry intact, so the user can correct it.
        if (spec->accept && !spec->accept(text, spec->context)) {
            field->setFocus();
            return;
        }
        spec->text = text;
        dialog.accept();
    });

    bool automatic = AutoplayRunning();
    // Declared outside the block because the lambda reschedules itself through this variable,
    // which must live until the modal loop ends.
    std::function<void()> step;
    if (automatic) {
        // One event of the file at a time, so that each can be seen; when none is left for
        // the dialog, it closes as Escape closes it, or with the text it holds.
        step = [&] {
            DialogInput in;
            if (!AutoplayTakeDialogInput(&in)) {
                if (spec->escapeCloses) {
                    dialog.reject();
                } else {
                    // This path does not go through the button, so spec->accept is not asked and
                    // the dialog is sure to close.
                    spec->text = field->text().toStdString();
                    dialog.accept();
                }
                return;
            }
            // Typed text replaces the whole entry and then clicks the button, so it meets the same
            // check as a user's text.
            if (in.typed) {
                field->setText(QString::fromStdString(in.text));
                button->click();
            } else if (in.key == Key::Escape) {
                dialog.reject();
            } else if (in.key == Key::Enter) {
                button->click();
            } else if (in.character) {
                field->insert(QString(QChar(in.character)));
            }
            // A click that was accepted has hidden the dialog, which ends the chain. After a
            // refusal it is still visible, and the next event gets its turn.
            if (dialog.isVisible()) QTimer::singleShot(autoMs, &dialog, step);
        };
        QTimer::singleShot(autoMs, &dialog, step);
    }
    // Escape leaves spec->text as it started.
    return runModal(dialog) == QDialog::Accepted;
}

// ---- the text field -------------------------------------------------------------------

namespace {

// Tab, Enter and Escape go to the engine, not to the field.
class GameField final : public QLineEdit {
public:
    GameField(QWidget* parent, MessageSink sink) : QLineEdit(parent), sink_(sink) {}

protected:
    // Handled here rather than in keyPressEvent because QWidget::event uses Tab to move the focus
    // before that handler is reached. Accepting ShortcutOverride makes Qt deliver the key as a
    // normal press, and only that press is sent on, so the sink gets one message and not two.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
            int key = EngineKey(static_cast<QKeyEvent*>(e)->key());
            if (key != 0) {
                if (e->type() == QEvent::KeyPress) sink_({MsgType::FieldKey, key, 0, 0});
                e->accept();
                return true;
            }
        }
        return QLineEdit::event(e);
    }

private:
    static int EngineKey(int qtKey) {
        switch (qtKey) {
        case Qt::Key_Tab: case Qt::Key_Backtab: return Key::Tab;
        case Qt::Key_Return: case Qt::Key_Enter: return Key::Enter;
        case Qt::Key_Escape: return Key::Escape;
        default: return 0;
        }
    }
    MessageSink sink_;
};

// Keeps the field on its rectangle of the game screen when the view is scaled.
class FieldPlacer final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// The QPointers turn null if Qt destroys the view and, with it, the child field. The placer is
// held by value, so it must be removed from the view before this record is deleted.
struct OpenField {
    QPointer<GameField> widget;
    QPointer<ScreenView> view;
    TextFieldSpec spec;
    QString family;
    FieldPlacer placer;
};
// Null when no field is open; there is at most one.
OpenField* field = nullptr;

// Maps two opposite corners instead of a size, so the edges round as other points of the view do.
// If a 20-pixel-high field covers 40 view pixels, the scale is 2 and a font height of 16 becomes
// 32.
void PlaceField() {
    if (!field || !field->widget || !field->view) return;
    const TextFieldSpec& s = field->spec;
    QPoint a = field->view->FromGame(s.left, s.top);
    QPoint b = field->view->FromGame(s.left + s.width, s.top + s.height);
    field->widget->setGeometry(a.x(), a.y(), std::max(1, b.x() - a.x()), std::max(1, b.y() - a.y()));
    double scale = s.height > 0 ? double(b.y() - a.y()) / s.height : 1.0;
    // The stretch set below is a percentage built from the unscaled sizes: width 8 at height 16
    // gives 200 * 8 / 16 = 100, the normal width.
    QFont font(field->family);
    font.setWeight(QFont::Normal);
    if (s.fontHeight > 0) font.setPixelSize(std::max(1, int(std::lround(s.fontHeight * scale))));
    // The width asked for is a half-width character's: a full-width one is twice that.
    if (s.fontWidth > 0 && s.fontHeight > 0)
        font.setStretch(std::clamp(int(std::lround(200.0 * s.fontWidth / s.fontHeight)), 1, 4000));
    field->widget->setFont(font);
}

bool FieldPlacer::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::Resize) PlaceField();
    // False lets the view handle the event as well.
    return false;
}

// setText replaces the whole entry, while insert adds at the cursor and replaces a selection.
const AutoplayField kAutoplayField = {
    [](const std::string& utf8) {
        if (field && field->widget) field->widget->setText(QString::fromStdString(utf8));
    },
    [](const std::string& utf8) {
        if (field && field->widget) field->widget->insert(QString::fromStdString(utf8));
    },
};

}  // namespace

void QtOpenTextField(const TextFieldSpec& spec, ScreenView* view, MessageSink sink) {
    QtCloseTextField();
    if (!view) return;
    field = new OpenField;
    field->view = view;
    field->spec = spec;
    field->family = FamilyFor(spec.face.c_str());
    // As a child of the view, the field takes its geometry in view coordinates.
    auto* widget = new GameField(view, sink);
    field->widget = widget;
    widget->setFrame(false);
    widget->setText(QString::fromStdString(spec.text));
    view->installEventFilter(&field->placer);
    PlaceField();
    widget->show();
    widget->setFocus();
    SetAutoplayField(&kAutoplayField);
}

void QtCloseTextField() {
    if (!field) return;
    // Autoplay is detached first, so it holds no pointer to the callbacks while the field is taken
    // down.
    SetAutoplayField(nullptr);
    if (field->view) {
        field->view->removeEventFilter(&field->placer);
        // Gives the keyboard back to the view, whose handlers feed the engine.
        field->view->setFocus();
    }
    // If the view has already destroyed the field, the pointer is null and this does nothing.
    delete field->widget;
    delete field;
    field = nullptr;
}

// An empty result can mean either an empty field or no open field.
std::string QtTextFieldText() {
    return field && field->widget ? field->widget->text().toStdString() : std::string();
}

void QtSetTextFieldText(const std::string& utf8) {
    if (field && field->widget) field->widget->setText(QString::fromStdString(utf8));
}
