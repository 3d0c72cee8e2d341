// One window of the model as a desktop window: its title, its content laid
// out from the window's and the controls' bounds, and its close box, which
// asks the model rather than closing by itself.
//
// The bounds are what the content needs at the size the interface file was
// made for. A control whose content needs more (a larger font, a drive map
// with its table) grows down and to the right; whatever lies below it moves
// down as far, push buttons at the right edge move with that edge, and the
// window grows to hold it all.
//
// Keys, as in the desktop's own programs: Ctrl+W closes the window (through
// its close box), Esc closes a window that has no control to work (the About
// window), F10 opens the window's menu bar.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>

#include "platform/toolbox/View.h"
#include "views/qt/ControlWidgets.h"
#include "views/qt/MenuBar.h"

namespace qtview {

class ModelWindow final : public QMainWindow {
  public:
    ModelWindow(const toolbox::WindowInfo& info, ControlActions actions,
                std::function<void(WindowRef)> closeBox);

    // Brings title, size and controls up to date; shows or hides nothing.
    void Update(const toolbox::WindowInfo& info);
    // Gives the window the application's menu bar.
    void ShowMenus(const std::vector<toolbox::MenuInfo>& menus, const ChooseMenuItem& choose);
    // Shows the window in front, or hides it.
    void SetShown(bool shown);

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A new font or palette (the desktop's changed) lays the window out and
    // draws it again.
    void changeEvent(QEvent* event) override;

  private:
    // Places the controls, which Update has placed at their bounds, where
    // their content fits, and sizes the content to hold them.
    void LayOut(const toolbox::WindowInfo& info);
    void OpenMenuBar();

    WindowRef window_;
    toolbox::WindowInfo info_; // as last shown
    ControlActions actions_;
    std::function<void(WindowRef)> closeBox_;
    QWidget* content_;
    std::map<ControlRef, ControlWidget*> controls_;
    QAction* escape_;
    bool placed_ = false;
};

} // namespace qtview
