#pragma once
// A button with a drop-down part: pressing the face gives the button's own command, the arrow
// beside it opens a menu of further commands (through the process's menu handler,
// platform/runtime/PopupMenu.h). Every command reaches the one handler with its id.
// User-interface thread only.
#include <QWidget>
#include <functional>
#include <string>

#include "platform/runtime/PopupMenu.h"

class QPushButton;
class QToolButton;

class CDropDownBtn : public QWidget {
    Q_OBJECT

public:
    using CommandHandler = std::function<void(int id)>;

    explicit CDropDownBtn(QWidget* parent = nullptr);
    ~CDropDownBtn() override;

    // The face's text and command.
    void SetText(const std::wstring& text);
    void SetCommand(int id);
    int GetCommand() const { return command_; }
    // Where every command goes (none: commands are dropped).
    void SetCommandHandler(CommandHandler handler);

    // The menu's items, in order.
    void AddMenuItem(const std::wstring& text, int id);
    void AddSeparator();
    // Removes the first item of that id and text; nothing when there is none.
    void RemoveMenuItem(int id, const std::wstring& text);
    const plat::MenuItems& MenuItems() const { return items_; }

    // The face pressed: the button's command.
    void ClickFace();
    // The arrow pressed: the menu opens below the button; the chosen item's command, if any.
    void OpenMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Run(int id);

    QPushButton* face_;
    QToolButton* arrow_;
    plat::MenuItems items_;
    int command_ = 0;
    CommandHandler handler_;
};
