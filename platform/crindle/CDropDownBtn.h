#pragma once
// A button with a drop-down part: pressing the face gives the button's own command, the arrow
// beside it opens a menu of further commands. Every command reaches the one handler with its
// id. The menu opens without a modal run (QMenu::popup), so nothing waits on it.
#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QMenu;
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

    // Menu items, in order; an item's action is named by its id as text.
    QAction* AddMenuItem(const std::wstring& text, int id);
    void AddSeparator();
    // The item of that command, or null.
    QAction* MenuItem(int id) const;
    QMenu* Menu() const { return menu_; }

    // The face pressed, the arrow pressed (the menu opens below the button).
    void ClickFace();
    void OpenMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Run(int id);

    QPushButton* face_;
    QToolButton* arrow_;
    QMenu* menu_;
    int command_ = 0;
    CommandHandler handler_;
};
