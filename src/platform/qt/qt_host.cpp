// The Qt 6 Widgets host: one real top-level window whose client area shows the display
// surface pixel for pixel, with the menu bar above it. The engine keeps the main thread;
// Qt's events are processed only when the engine polls or sleeps, and become messages
// in this host's queue, which Poll hands out one at a time.
#include "platform/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "platform/autoplay.h"
#include "platform/end_request.h"
#include "platform/local_time.h"
#include "platform/qt/qt_text_entry.h"
#include "platform/qt/qt_window.h"
#include "platform/text_conv.h"

namespace {

// With an autoplay file, a box or dialog stays up this long before it is answered,
// so that it can be seen and photographed.
constexpr int kAutoAnswerMs = 200;

struct QtHost {
    QApplication* app = nullptr;
    MainWindow* window = nullptr;
    std::deque<Message> queue;
    int timerPeriod = 0;
    uint32_t nextTimer = 0;
    int pointerX = 0, pointerY = 0;
    QPointer<QDialog> debugWindow;
    bool screenWatched = false;
};

QtHost qt;

void Queue(const Message& m) { qt.queue.push_back(m); }

void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Counted from the host's opening, as the headless clock is: an autoplay file's first
// `after MS` counts from the start of the game in a window too.
std::chrono::steady_clock::time_point openedAt = std::chrono::steady_clock::now();

uint32_t NowMs() {
    auto since = std::chrono::steady_clock::now() - openedAt;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Sleeping keeps the window painted and collects input, but hands nothing to the engine.
void Sleep(uint32_t ms) {
    uint32_t end = NowMs() + ms;
    for (;;) {
        ProcessEvents();
        int32_t left = int32_t(end - NowMs());
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
    }
}

QWidget* BoxParent() { return qt.window && qt.window->isVisible() ? qt.window : nullptr; }

// Runs a modal dialog with the keyboard focus on it, as the platform's boxes take it,
// and gives the focus back to the main window afterwards.
int RunModal(QDialog& dialog) {
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // A request to end the run (a signal) closes the dialog, as Esc would, so that the
    // engine reaches its next step and ends there.
    QTimer endWatch;
    QObject::connect(&endWatch, &QTimer::timeout, &dialog, [&dialog] {
        if (EndRequested()) dialog.done(QDialog::Rejected);
    });
    endWatch.start(50);
    int result = dialog.exec();
    if (qt.window && qt.window->isVisible()) qt.window->activateWindow();
    return result;
}

// A desktop whose size changes sends the display-change message.
void WatchScreen() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s || qt.screenWatched) return;
    qt.screenWatched = true;
    QObject::connect(s, &QScreen::geometryChanged, [](const QRect& r) {
        Queue({MsgType::DisplayChange, 0, r.width(), r.height()});
    });
}

void CreateWindow(int width, int height) {
    if (!qt.window) {
        qt.window = new MainWindow(Queue);
        // The window starts without a title, which a desktop shows as nothing at all;
        // our name stands there until the game's caption replaces it.
        qt.window->setWindowTitle("corvane");
        WatchScreen();
    }
    qt.window->View()->SetGameSize(width, height);
    qt.window->PlaceWindowed(true);
}

void ShowWindow(bool shown) {
    if (!qt.window) return;
    if (shown) {
        qt.window->show();
        qt.window->raise();
        qt.window->activateWindow();
        qt.window->View()->setFocus();
    } else {
        qt.window->hide();
    }
    ProcessEvents();
}

void SetTitle(const std::string& utf8) {
    if (!qt.window) return;
    // "[*]" is Qt's placeholder for the modified mark; doubled, it stands for itself.
    QString title = QString::fromStdString(utf8).replace("[*]", "[*][*]");
    qt.window->setWindowTitle(title);
}

void SetClientSize(int width, int height) {
    if (!qt.window) return;
    qt.window->View()->SetGameSize(width, height);
    if (!qt.window->FullScreen()) qt.window->PlaceWindowed(true);
}

void Present(const FrameView& frame) {
    if (AutoplayRunning()) RememberFrame(frame);
    if (!qt.window) return;
    ScreenView* view = qt.window->View();
    view->SetFrame(frame);
    // Painted at once, as a copy to the window's drawing context is.
    if (view->isVisible()) view->repaint();
}

void SetMenuBar(const std::vector<MenuItem>* menu) {
    if (qt.window) qt.window->SetMenuModel(menu);
}

void SetMenuChecked(int id, bool checked) {
    if (qt.window) qt.window->SetChecked(id, checked);
}

void ShowMenuBar(bool shown) {
    if (qt.window) qt.window->ShowMenuBar(shown);
}

bool SetFullScreen(bool on) {
    if (!qt.window) return false;
    qt.window->SetFullScreen(on);
    ProcessEvents();
    return true;
}

void NotePointer(const Message& m) {
    switch (m.type) {
    case MsgType::MouseMove: case MsgType::LButtonDown: case MsgType::LButtonUp:
    case MsgType::RButtonDown: case MsgType::RButtonUp:
        qt.pointerX = m.x;
        qt.pointerY = m.y;
        // The autoplay file's clicks without a position go where the pointer is.
        TrackMessage(m);
        break;
    default: break;
    }
}

bool Poll(Message* out) {
    ProcessEvents();
    if (qt.queue.empty() && AutoplayRunning()) {
        std::deque<Message> fromFile;
        AutoplayPump(NowMs(), playerWaitDepth > 0, true, fromFile);
        for (const Message& m : fromFile) {
            TrackMessage(m);
            qt.queue.push_back(m);
        }
    }
    if (!qt.queue.empty()) {
        *out = qt.queue.front();
        qt.queue.pop_front();
        NotePointer(*out);
        return true;
    }
    uint32_t now = NowMs();
    if (qt.timerPeriod > 0 && int32_t(now - qt.nextTimer) >= 0) {
        // Like a desktop's timer, ticks that fall behind are merged into one.
        qt.nextTimer = now + uint32_t(qt.timerPeriod);
        *out = Message{MsgType::Timer, 1, 0, 0};
        return true;
    }
    // Nothing pending: at once, as the platform's own poll answers. A loop that polls
    // between frames or rows (kind 90 polls once a row) would otherwise take a
    // millisecond a poll; the loops that wait rest between their polls themselves.
    return false;
}

void StartTimer(int period) {
    qt.timerPeriod = period;
    qt.nextTimer = NowMs() + uint32_t(period);
}

void StopTimer() { qt.timerPeriod = 0; }

// The contract's format, so that a windowed autoplay run can be checked like a headless one.
void WriteAutoplayRecord(const std::string& title, const std::string& text, BoxAnswer answer) {
    std::fprintf(stderr, "=== %s\n%s%s=== answer: %s\n", title.c_str(), text.c_str(),
                 text.empty() || text.back() != '\n' ? "\n" : "", AnswerName(answer));
    std::fflush(stderr);
}

QMessageBox::StandardButton ButtonFor(BoxAnswer a) {
    switch (a) {
    case BoxAnswer::Ok: return QMessageBox::Ok;
    case BoxAnswer::Cancel: return QMessageBox::Cancel;
    case BoxAnswer::Yes: return QMessageBox::Yes;
    case BoxAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

BoxAnswer MessageBox(const std::string& title, const std::string& text, BoxButtons buttons, BoxIcon icon) {
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case BoxIcon::None: break;
    case BoxIcon::Stop: qtIcon = QMessageBox::Critical; break;
    case BoxIcon::Question: qtIcon = QMessageBox::Question; break;
    case BoxIcon::Information: qtIcon = QMessageBox::Information; break;
    case BoxIcon::Warning: qtIcon = QMessageBox::Warning; break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    BoxAnswer first = BoxAnswer::Ok, escape = BoxAnswer::Ok;
    if (buttons == BoxButtons::OkCancel) {
        set = QMessageBox::Ok | QMessageBox::Cancel;
        escape = BoxAnswer::Cancel;
    } else if (buttons == BoxButtons::YesNo) {
        set = QMessageBox::Yes | QMessageBox::No;
        first = BoxAnswer::Yes;
        escape = BoxAnswer::No;
    }
    QMessageBox box(qtIcon, QString::fromStdString(title), QString::fromStdString(text), set, BoxParent());
    box.setTextFormat(Qt::PlainText);
    // The style gives standard buttons icons of their own: a box shows only the icon asked for.
    for (QAbstractButton* b : box.buttons()) b->setIcon(QIcon());
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    box.setOption(QMessageBox::Option::DontUseNativeDialog);   // a native box adds its own icon
#endif
    box.setDefaultButton(ButtonFor(first));   // the first button, as the platform's boxes have it
    // A box blocks the main window only: the debug window stays usable, so that the
    // step-execution box can be switched off.
    if (box.parentWidget()) box.setWindowModality(Qt::WindowModal);

    bool automatic = AutoplayRunning();
    BoxAnswer answer = first;
    if (automatic) {
        AutoplayTakeAnswer(&answer);
        QTimer::singleShot(kAutoAnswerMs, &box, [&box, answer] {
            if (QAbstractButton* b = box.button(ButtonFor(answer))) b->click();
            else box.done(int(ButtonFor(answer)));
        });
    }
    int result = RunModal(box);
    if (automatic) {
        WriteAutoplayRecord(title, text, answer);
        return answer;
    }
    switch (result) {
    case QMessageBox::Ok: return BoxAnswer::Ok;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    default: return escape;   // closed without a button
    }
}

bool KeyHeld(int key) {
    bool inFront = qt.window && qt.window->isActiveWindow();
    if (inFront && qt.window->View()->KeyHeld(key)) return true;
    return AutoplayRunning() && TrackedKeyHeld(key);
}

// Where the pointer is now, in game pixels, also outside the window (not clamped); an
// autoplay run's pointer is the file's.
void PointerPos(int* x, int* y) {
    if (!AutoplayRunning() && qt.window && qt.window->isVisible()) {
        ScreenView* view = qt.window->View();
        QPoint g = view->ToGame(QPointF(view->mapFromGlobal(QCursor::pos())));
        *x = g.x();
        *y = g.y();
        return;
    }
    *x = qt.pointerX;
    *y = qt.pointerY;
}

void WarpPointer(int x, int y) {
    Message m{MsgType::MouseMove, 0, x, y};
    NotePointer(m);
    if (qt.window && qt.window->isVisible()) {
        ScreenView* view = qt.window->View();
        QCursor::setPos(view->mapToGlobal(view->FromGame(x, y)));
    }
}

int ColorDepth() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 24;
}

bool InputDialog(InputDialogSpec* spec) {
    bool ok = QtInputDialog(spec, BoxParent(), RunModal, kAutoAnswerMs);
    if (AutoplayRunning())   // the prompt, when there is one, then the text as it was confirmed
        WriteAutoplayRecord(spec->title, (spec->prompt.empty() ? "" : spec->prompt + "\n") + spec->text,
                            ok ? BoxAnswer::Ok : BoxAnswer::Cancel);
    return ok;
}

void OpenTextField(const TextFieldSpec& spec) {
    if (qt.window) QtOpenTextField(spec, qt.window->View(), Queue);
}

void Minimize() {
    if (!qt.window) return;
    qt.window->Minimize();
    ProcessEvents();
}

// Runs a modal dialog with the engine's timer going on under it.
int RunModalTicking(QDialog& dialog, void (*tick)(), int timerMs) {
    QTimer timer;
    if (tick && timerMs > 0) {
        QObject::connect(&timer, &QTimer::timeout, [tick] { tick(); });
        timer.start(timerMs);
    }
    return RunModal(dialog);
}

// Esc and the close box close these dialogs; there are no buttons.
void SliderDialog(SliderDialogSpec* spec) {
    QDialog dialog(BoxParent());
    dialog.setWindowTitle(QString::fromStdString(spec->title));
    std::vector<QSlider*> sliders;
    auto positions = [&] {
        std::vector<int> p;
        for (QSlider* s : sliders) p.push_back(s->value());
        return p;
    };
    bool anyVertical = false;
    for (const SliderSpec& s : spec->sliders) anyVertical |= s.vertical;
    QLayout* layout;
    if (anyVertical) layout = new QHBoxLayout(&dialog);
    else layout = new QVBoxLayout(&dialog);
    for (const SliderSpec& s : spec->sliders) {
        auto* column = new QWidget(&dialog);
        auto* box = new QGridLayout(column);
        auto* slider = new QSlider(s.vertical ? Qt::Vertical : Qt::Horizontal, column);
        slider->setRange(s.minimum, s.maximum);
        slider->setValue(s.position);
        slider->setEnabled(s.enabled);
        // A vertical slider's top end is its minimum, as the platform's track bars have it;
        // Up and the wheel turned up move the thumb up, towards that end.
        if (s.vertical) {
            slider->setInvertedAppearance(true);
            slider->setInvertedControls(true);
            slider->setMinimumHeight(120);
        } else {
            slider->setMinimumWidth(240);
        }
        slider->setAccessibleName(QString::fromStdString(s.label));
        auto* label = new QLabel(QString::fromStdString(s.label), column);
        if (s.vertical) {
            box->addWidget(label, 0, 0, Qt::AlignHCenter);
            box->addWidget(slider, 1, 0, Qt::AlignHCenter);
        } else {
            if (!s.label.empty()) box->addWidget(label, 0, 0, 1, 2);
            box->addWidget(slider, 1, 0, 1, 2);
            if (!spec->lowEndLabel.empty() || !spec->highEndLabel.empty()) {
                box->addWidget(new QLabel(QString::fromStdString(spec->lowEndLabel), column), 2, 0, Qt::AlignLeft);
                box->addWidget(new QLabel(QString::fromStdString(spec->highEndLabel), column), 2, 1, Qt::AlignRight);
            }
        }
        column->setVisible(s.shown);
        layout->addWidget(column);
        sliders.push_back(slider);
    }
    for (QSlider* slider : sliders)
        QObject::connect(slider, &QSlider::valueChanged, [&, spec] {
            if (spec->moved) spec->moved(positions());
        });
    bool automatic = AutoplayRunning();
    if (automatic) {
        // The autoplay file's `type` gives the enabled sliders' positions in order.
        std::string typed;
        if (AutoplayTakeText(&typed)) {
            QStringList numbers = QString::fromStdString(typed).split(' ', Qt::SkipEmptyParts);
            int n = 0;
            for (size_t i = 0; i < sliders.size() && n < numbers.size(); ++i)
                if (spec->sliders[i].enabled && spec->sliders[i].shown) sliders[i]->setValue(numbers[n++].toInt());
        }
        QTimer::singleShot(kAutoAnswerMs, &dialog, [&dialog] { dialog.reject(); });
    }
    RunModalTicking(dialog, spec->tick, spec->timerMs);
    std::string shown;   // a line for each slider shown: its label and where it was left
    for (size_t i = 0; i < sliders.size(); ++i) {
        const SliderSpec& s = spec->sliders[i];
        spec->sliders[i].position = sliders[i]->value();
        if (s.shown) shown += (s.label.empty() ? "" : s.label + " ") + std::to_string(s.position) + "\n";
    }
    // Esc and the close box are the dialog's cancel; what was set stays set.
    if (automatic) WriteAutoplayRecord(spec->title, shown, BoxAnswer::Cancel);
}

bool ListDialog(const std::string& title, const std::vector<std::string>& items, int* selected,
                void (*tick)(), int timerMs, const std::string& okText) {
    QDialog dialog(BoxParent());
    dialog.setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QComboBox(&dialog);
    for (const std::string& item : items) list->addItem(QString::fromStdString(item));
    list->setCurrentIndex(*selected);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(okText.empty() ? QString("OK") : QString::fromStdString(okText), QDialogButtonBox::AcceptRole);
    buttons->addButton("ｷｬﾝｾﾙ", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    bool automatic = AutoplayRunning();
    if (automatic) {
        std::string typed;
        if (AutoplayTakeText(&typed)) {
            int at = list->findText(QString::fromStdString(typed));
            if (at >= 0) list->setCurrentIndex(at);
        }
        BoxAnswer answer = BoxAnswer::Ok;
        AutoplayTakeAnswer(&answer);
        bool ok = answer == BoxAnswer::Ok || answer == BoxAnswer::Yes;
        QTimer::singleShot(kAutoAnswerMs, &dialog, [&dialog, ok] { ok ? dialog.accept() : dialog.reject(); });
    }
    bool ok = RunModalTicking(dialog, tick, timerMs) == QDialog::Accepted;
    if (automatic)
        WriteAutoplayRecord(title, list->currentText().toStdString(), ok ? BoxAnswer::Ok : BoxAnswer::Cancel);
    if (!ok) return false;
    *selected = list->currentIndex();
    return true;
}

// Modeless, owned by the main window, its left edge under the main window's and its top
// the main window's top + the game screen's height + the gap.
bool OpenDebugWindow(const DebugWindowSpec& spec) {
    if (qt.debugWindow) return true;
    // Not a child of the main window in Qt's sense: a box that blocks the main window
    // would block it too.
    auto* dialog = new QDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(spec.title));
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QPlainTextEdit(dialog);
    text->setReadOnly(true);
    auto* step = new QCheckBox(QString::fromStdString(spec.checkLabel), dialog);
    step->setChecked(spec.stepChecked && *spec.stepChecked);
    layout->addWidget(text);
    layout->addWidget(step);
    dialog->resize(400, 200);
    if (qt.window) {
        QRect frame = qt.window->frameGeometry();
        dialog->move(frame.x(), frame.y() + qt.window->View()->GameHeight() + spec.gap);
    }
    bool* stepChecked = spec.stepChecked;
    bool* open = spec.open;
    QObject::connect(step, &QCheckBox::toggled, [stepChecked](bool on) {
        if (stepChecked) *stepChecked = on;
    });
    QObject::connect(dialog, &QObject::destroyed, [stepChecked, open] {
        if (open) *open = false;
        if (stepChecked) *stepChecked = false;
    });
    // The engine writes the trace between events; the field follows it, under modal
    // boxes too (the step-execution box).
    auto* refresh = new QTimer(dialog);
    const std::string* source = spec.cp932Text;
    auto shown = std::make_shared<std::string>();
    QObject::connect(refresh, &QTimer::timeout, [text, source, shown] {
        if (!source || *source == *shown) return;
        *shown = *source;
        text->setPlainText(QString::fromStdString(Cp932ToUtf8(*shown)));
    });
    refresh->start(50);
    qt.debugWindow = dialog;
    dialog->show();
    if (qt.window) qt.window->activateWindow();
    ProcessEvents();
    return true;
}

void DesktopSize(int* width, int* height) {
    QScreen* s = qt.window && qt.window->screen() ? qt.window->screen() : QGuiApplication::primaryScreen();
    QRect r = s ? s->geometry() : QRect(0, 0, 1920, 1080);
    *width = r.width();
    *height = r.height();
}

const Host kQtHost = {
    "qt", CreateWindow, ShowWindow, SetTitle, SetClientSize, Present, SetMenuBar,
    SetMenuChecked, ShowMenuBar, SetFullScreen, Poll, NowMs, RealLocalTime, Sleep,
    StartTimer, StopTimer, MessageBox, KeyHeld, PointerPos, WarpPointer, ColorDepth,
    InputDialog, OpenTextField, QtCloseTextField, QtTextFieldText, QtSetTextFieldText, Minimize,
    SliderDialog, ListDialog, OpenDebugWindow, DesktopSize,
};

// While Qt starts, its messages are held back: a platform plugin that cannot reach the
// desktop is fatal to Qt, which would abort; instead say why in the engine's words and end
// with status 1. When Qt has started, the held messages go out as usual.
QtMessageHandler previousHandler = nullptr;
struct HeldMessage {
    QtMsgType type;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        QString why = message.section('\n', 0, 0);
        for (const HeldMessage& m : heldMessages)
            if (m.type == QtWarningMsg || m.type == QtCriticalMsg) why = m.text;
        std::fprintf(stderr, "corvane: no window can be opened (%s); try --headless\n",
                     why.toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(1);
    }
    heldMessages.push_back({type, message});
}

bool NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

const Host* OpenQtHost(const HostOptions&, int* argc, char** argv, std::string* why) {
    if (!NonEmptyEnv("QT_QPA_PLATFORM") && !NonEmptyEnv("DISPLAY") && !NonEmptyEnv("WAYLAND_DISPLAY")) {
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    // On a high-density desktop the whole window scales by a whole factor, so the game's
    // pixels stay square and sharp.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    openedAt = std::chrono::steady_clock::now();
    previousHandler = qInstallMessageHandler(StartupMessages);
    qt.app = new QApplication(*argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : heldMessages) {
        if (previousHandler) previousHandler(m.type, QMessageLogContext(), m.text);
        else std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
    }
    heldMessages.clear();
    qt.app->setQuitOnLastWindowClosed(false);
    return &kQtHost;
}
