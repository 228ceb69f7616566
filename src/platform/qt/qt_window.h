// The widgets of the Qt window host: the top-level window with its menu bar, and the
// view whose client area shows the display surface. They turn Qt events into the
// engine's messages and draw; they never call into the engine.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <map>
#include <vector>

#include "platform/host.h"

class QMenu;

// Where the widgets send every message they make, in order.
using MessageSink = void (*)(const Message& m);

class ScreenView final : public QWidget {
public:
    ScreenView(QWidget* parent, MessageSink sink);
    void SetGameSize(int width, int height);
    int GameWidth() const { return gameWidth_; }
    int GameHeight() const { return gameHeight_; }
    // Copies the picture (bottom-up BGR rows) for painting.
    void SetFrame(const FrameView& frame);
    // Scaled: the game screen is fitted to the view with its aspect kept, black borders.
    void SetScaled(bool scaled);
    // View coordinates to game-screen pixels and back.
    QPoint ToGame(QPointF viewPos) const;
    QPoint FromGame(int x, int y) const;
    // Held keys as this view's key events left them; cleared when focus leaves.
    bool KeyHeld(int key) const { return key >= 0 && key < 256 && held_[key]; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRect Target() const;
    void Button(QMouseEvent* e, bool down);
    void SendText(const QString& text);

    MessageSink sink_;
    QImage frame_;
    int gameWidth_ = 640, gameHeight_ = 480;
    bool scaled_ = false;
    bool held_[256] = {};
};

class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(MessageSink sink);
    ScreenView* View() const { return view_; }
    // Replaces the menu bar with this model; null removes it.
    void SetMenuModel(const std::vector<MenuItem>* menu);
    void SetChecked(int id, bool checked);
    void ShowMenuBar(bool shown);
    // Windowed: the client area is the game screen, fixed; `centre` moves it to the
    // middle of the desktop.
    void PlaceWindowed(bool centre);
    void SetFullScreen(bool on);
    bool FullScreen() const { return fullScreen_; }
    // Leaves full screen first; the engine asks for it again when the window is restored.
    void Minimize();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int MenuBarHeight() const;
    void AddItems(QMenu* menu, const std::vector<MenuItem>& items);
    void Wire(QAction* action, const MenuItem& item);

    MessageSink sink_;
    ScreenView* view_;
    std::vector<QMenu*> menus_;
    std::multimap<int, QAction*> actions_;
    std::map<int, bool> checked_;
    bool hasMenu_ = false;
    bool menuShown_ = true;
    bool fullScreen_ = false;
    int placedMenuHeight_ = 0;   // the menu bar's height when the window was last placed
};
