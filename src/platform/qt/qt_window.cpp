#include "platform/qt/qt_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>

#include "platform/qt/qt_keys.h"
#include "platform/text_conv.h"

namespace {

constexpr int kAltEnterCommand = 40029;   // the accelerator table IDA_ACE
constexpr int kF10 = 0x79;

void ApplyCheck(QAction* action, bool checked) {
    // As in the platform's menus, only a checked item shows a mark.
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    } else {
        action->setChecked(false);
        action->setCheckable(false);
    }
}

}  // namespace

// ---- the view ----------------------------------------------------------------------

ScreenView::ScreenView(QWidget* parent, MessageSink sink) : QWidget(parent), sink_(sink) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(gameWidth_, gameHeight_);
}

void ScreenView::SetGameSize(int width, int height) {
    gameWidth_ = width;
    gameHeight_ = height;
    update();
}

void ScreenView::SetFrame(const FrameView& f) {
    if (frame_.width() != f.width || frame_.height() != f.height)
        frame_ = QImage(f.width, f.height, QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* src = f.bits + size_t(f.stride) * size_t(f.height - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(frame_.scanLine(y));
        for (int x = 0; x < f.width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
}

void ScreenView::SetScaled(bool scaled) {
    scaled_ = scaled;
    update();
}

QRect ScreenView::Target() const {
    if (!scaled_) return QRect(0, 0, gameWidth_, gameHeight_);
    int w = width(), h = height();
    int64_t tw = w, th = h;
    if (int64_t(w) * gameHeight_ <= int64_t(h) * gameWidth_)
        th = int64_t(w) * gameHeight_ / gameWidth_;
    else
        tw = int64_t(h) * gameWidth_ / gameHeight_;
    return QRect(int((w - tw) / 2), int((h - th) / 2), int(tw), int(th));
}

QPoint ScreenView::ToGame(QPointF p) const {
    QRect t = Target();
    if (t.width() <= 0 || t.height() <= 0) return QPoint(0, 0);
    double x = (p.x() - t.x()) * gameWidth_ / t.width();
    double y = (p.y() - t.y()) * gameHeight_ / t.height();
    return QPoint(int(std::floor(x)), int(std::floor(y)));
}

QPoint ScreenView::FromGame(int x, int y) const {
    QRect t = Target();
    return QPoint(t.x() + int((int64_t(x) * t.width() + t.width() / 2) / gameWidth_),
                  t.y() + int((int64_t(y) * t.height() + t.height() / 2) / gameHeight_));
}

void ScreenView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect t = Target();
    // Black where the picture does not reach: borders, or a frame smaller than the screen.
    p.fillRect(rect(), Qt::black);
    if (frame_.isNull()) return;
    QRect source(0, 0, std::min(frame_.width(), gameWidth_), std::min(frame_.height(), gameHeight_));
    QRect dest(t.x(), t.y(), source.width() * t.width() / gameWidth_,
               source.height() * t.height() / gameHeight_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(dest, frame_, source);
}

void ScreenView::Button(QMouseEvent* e, bool down) {
    MsgType type;
    if (e->button() == Qt::LeftButton) type = down ? MsgType::LButtonDown : MsgType::LButtonUp;
    else if (e->button() == Qt::RightButton) type = down ? MsgType::RButtonDown : MsgType::RButtonUp;
    else return;
    if (e->button() == Qt::LeftButton) held_[1] = down;   // the left button's virtual key
    QPoint g = ToGame(e->position());
    sink_({type, 0, g.x(), g.y()});
}

void ScreenView::mousePressEvent(QMouseEvent* e) { Button(e, true); }
// The window class asks for no double clicks: the second press is a press.
void ScreenView::mouseDoubleClickEvent(QMouseEvent* e) { Button(e, true); }
void ScreenView::mouseReleaseEvent(QMouseEvent* e) { Button(e, false); }

void ScreenView::mouseMoveEvent(QMouseEvent* e) {
    QPoint g = ToGame(e->position());
    sink_({MsgType::MouseMove, 0, g.x(), g.y()});
}

void ScreenView::wheelEvent(QWheelEvent* e) {
    int delta = e->angleDelta().y();
    if (delta == 0) return;
    QPoint g = ToGame(e->position());
    sink_({MsgType::Wheel, delta, g.x(), g.y()});
}

// Characters reach the engine as CP932 bytes, one message each, as a code-page window gets them.
void ScreenView::SendText(const QString& text) {
    if (text.isEmpty()) return;
    std::string bytes = Utf8ToCp932(text.toStdString());
    for (unsigned char c : bytes) sink_({MsgType::Char, int32_t(c), 0, 0});
}

void ScreenView::keyPressEvent(QKeyEvent* e) {
    int key = VirtualKeyFromQt(e->key(), e->modifiers());
    bool alt = e->modifiers() & Qt::AltModifier;
    // With Alt held, and for F10 and Alt themselves, the keys are system keys: no characters.
    bool system = alt || key == Key::Alt || key == kF10;
    if (key != 0) {
        if (key < 256) held_[key] = true;
        sink_({system ? MsgType::SysKeyDown : MsgType::KeyDown, key, 0, 0});
    }
    if (alt && key == Key::Enter && !e->isAutoRepeat()) {
        sink_({MsgType::Command, kAltEnterCommand, 0, 0});
        return;
    }
    if (!system) SendText(e->text());
}

void ScreenView::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    int key = VirtualKeyFromQt(e->key(), e->modifiers());
    if (key == 0) return;
    bool system = (e->modifiers() & Qt::AltModifier) || key == Key::Alt || key == kF10;
    if (key < 256) held_[key] = false;
    sink_({system ? MsgType::SysKeyUp : MsgType::KeyUp, key, 0, 0});
}

void ScreenView::focusOutEvent(QFocusEvent* e) {
    // Keys released while another window is in front are never seen: forget them all.
    for (bool& h : held_) h = false;
    QWidget::focusOutEvent(e);
}

void ScreenView::inputMethodEvent(QInputMethodEvent* e) {
    SendText(e->commitString());
    e->accept();
}

// Tab is a key of the game, not a move to another widget.
bool ScreenView::focusNextPrevChild(bool) { return false; }

// ---- the window --------------------------------------------------------------------

MainWindow::MainWindow(MessageSink sink)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      sink_(sink) {
    setObjectName("Corvane");
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    view_ = new ScreenView(this, sink);
    view_->setPalette(black);
    setCentralWidget(view_);
    setFocusProxy(view_);
    menuBar()->setNativeMenuBar(false);   // in the window, never in a desktop's global menu
    // Tighter items than the style's, so that the ten top items fit the 640-pixel screen;
    // narrower screens reach the rest through the bar's extension button.
    menuBar()->setStyleSheet("QMenuBar::item { padding: 2px 5px; } QMenuBar { spacing: 0px; }");
    menuBar()->hide();
}

void MainWindow::Wire(QAction* action, const MenuItem& item) {
    int id = item.id;
    actions_.emplace(id, action);
    checked_[id] = item.checked;
    ApplyCheck(action, item.checked);
    connect(action, &QAction::triggered, this, [this, action, id] {
        // Qt flips a checkable item by itself; the engine decides the marks.
        ApplyCheck(action, checked_[id]);
        sink_({MsgType::Command, id, 0, 0});
    });
}

void MainWindow::AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (!item.children.empty()) {
            AddItems(menu->addMenu(QString::fromStdString(item.text)), item.children);
        } else {
            Wire(menu->addAction(QString::fromStdString(item.text)), item);
        }
    }
}

void MainWindow::SetMenuModel(const std::vector<MenuItem>* menu) {
    QMenuBar* bar = menuBar();
    for (QMenu* m : menus_) delete m;
    menus_.clear();
    bar->clear();
    actions_.clear();
    checked_.clear();
    hasMenu_ = menu != nullptr;
    if (menu) {
        for (const MenuItem& item : *menu) {
            if (item.separator) {
                bar->addSeparator();
            } else if (!item.children.empty()) {
                auto* popup = new QMenu(QString::fromStdString(item.text), bar);
                menus_.push_back(popup);
                bar->addMenu(popup);
                AddItems(popup, item.children);
            } else {
                Wire(bar->addAction(QString::fromStdString(item.text)), item);
            }
        }
    }
    bar->setVisible(hasMenu_ && menuShown_);
    if (!fullScreen_) PlaceWindowed(false);
}

void MainWindow::SetChecked(int id, bool checked) {
    checked_[id] = checked;
    auto range = actions_.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) ApplyCheck(it->second, checked);
}

void MainWindow::ShowMenuBar(bool shown) {
    menuShown_ = shown;
    menuBar()->setVisible(hasMenu_ && menuShown_);
    if (!fullScreen_) PlaceWindowed(false);
}

int MainWindow::MenuBarHeight() const {
    if (!hasMenu_ || !menuShown_) return 0;
    QMenuBar* bar = menuBar();
    int h = bar->heightForWidth(view_->GameWidth());
    return h > 0 ? h : bar->sizeHint().height();
}

void MainWindow::PlaceWindowed(bool centre) {
    int w = view_->GameWidth(), h = view_->GameHeight(), menuHeight = MenuBarHeight();
    view_->setFixedSize(w, h);
    setFixedSize(w, h + menuHeight);
    int left, top;   // of the client area, the game screen
    if (centre) {
        // The game screen sits in the middle of the desktop, the menu bar above it.
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        QRect desk = s ? s->geometry() : QRect(0, 0, w, h);
        left = desk.x() + desk.width() / 2 - w / 2;
        top = desk.y() + desk.height() / 2 - h / 2;
    } else {
        // The game screen stays where it is when the menu bar comes or goes.
        left = geometry().x();
        top = geometry().y() + placedMenuHeight_;
    }
    setGeometry(left, top - menuHeight, w, h + menuHeight);
    placedMenuHeight_ = menuHeight;
}

void MainWindow::SetFullScreen(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    if (on) {
        view_->setMinimumSize(0, 0);
        view_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        view_->SetScaled(true);
        showFullScreen();
        // Without a window manager nobody acts on the full-screen state: cover the screen here.
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) setGeometry(s->geometry());
    } else {
        view_->SetScaled(false);
        showNormal();
        PlaceWindowed(true);
    }
}

void MainWindow::Minimize() {
    SetFullScreen(false);
    showMinimized();
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        // The size message's kinds: 0 restored, 1 minimised, 2 maximised.
        auto* change = static_cast<QWindowStateChangeEvent*>(e);
        Qt::WindowStates now = windowState();
        if (now & Qt::WindowMinimized)
            sink_({MsgType::Size, 1, 0, 0});
        else if (change->oldState() & Qt::WindowMinimized)
            sink_({MsgType::Size, now & Qt::WindowMaximized ? 2 : 0, view_->width(), view_->height()});
    }
    QMainWindow::changeEvent(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The close box asks the engine, which confirms and ends the process itself.
    e->ignore();
    sink_({MsgType::Close, 0, 0, 0});
}
