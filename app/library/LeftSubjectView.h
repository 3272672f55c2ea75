#pragma once
// The problem-set list: the second tab of the left pane. A tree of the problem sets the user
// saved (table "subject", app/library/SubjectTable.h), below the root "题库集合" and grouped by
// age ("今天", "昨天", ...). Every loaded set's text is kept in memory under its name, so opening
// a set reads no database.
//
// - OnInitialUpdate: builds the root, loads the rows (oldest first; a name seen again keeps its
//   first text but is listed again), puts each under its age group (groups in the order they
//   first occur, "今天" appended last when missing) and expands the root and "今天".
// - A click on a set hands its text to the open callback (the result frame opens it).
// - SaveSubject: the result frame hands a stored set text; an existing name is only replaced
//   after the question "[name] 是否确认覆盖？"; the set then stands under "今天". A set that
//   could not be stored changes nothing; the frame tells the user why.
// - The context menu of a set offers "打印" (no action: shown disabled) and "删除", which deletes
//   the set only after the question "是否确认删除 [name]？" was answered Yes. A row that could
//   not be deleted stays listed, and the user is told why (services/tablestore/
//   WriteFailureText.h).
//
// Pictures of the icon theme: the root kRootIcon, an age group kGroupIcon, a set kSetIcon, a
// selected set kSelectedSetIcon.
//
// The clock (UTC seconds) can be replaced for tests; the time zone is the process's.
// User-interface thread only.
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "foundation/bindings/globalPtr.h"
#include "platform/base/WriteFailure.h"

class ValueCipher;

class CLeftSubjectView : public QTreeWidget, public globalPtr<CLeftSubjectView> {
    Q_OBJECT

public:
    static constexpr int ID_SUBJECT_PRINT = 32786;
    static constexpr int ID_SUBJECT_DELETE = 32787;
    static constexpr const char* kRootIcon = "folder-documents";
    static constexpr const char* kGroupIcon = "folder";
    static constexpr const char* kSetIcon = "text-x-generic";
    static constexpr const char* kSelectedSetIcon = "document-edit";
    using OpenSet = std::function<void(const std::string& text)>;
    using Clock = std::function<int64_t()>;  // UTC seconds

    // The cipher's key A enciphers the stored sets; it must outlive the view.
    explicit CLeftSubjectView(const ValueCipher& cipher, QWidget* parent = nullptr);
    ~CLeftSubjectView() override;

    void SetOpenCallback(OpenSet open) { open_ = std::move(open); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    void OnInitialUpdate();
    // True when the set is stored or the user declined to overwrite; false when the store
    // could not be opened or the statement failed (nothing changed then), with the database's
    // answer in *failure (when given).
    bool SaveSubject(const std::string& text, plat::WriteFailure* failure = nullptr);
    // A click on the item: a set is opened.
    void OnClickItem(QTreeWidgetItem* item);
    // The context menu of the item at the screen point.
    void OnContextMenuItem(QTreeWidgetItem* item, int screenX, int screenY);
    // Deletes the set of the last context menu once the user confirmed it.
    void OnDeleteSubject();

    QTreeWidgetItem* Root() const { return root_; }
    // The group of that name; null when missing.
    QTreeWidgetItem* FindGroup(const std::wstring& name) const;
    bool IsSet(const QTreeWidgetItem* item) const;
    const std::map<std::wstring, std::string>& Sets() const { return sets_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int64_t NowLocal() const;
    QTreeWidgetItem* GroupFor(const std::wstring& name);
    QTreeWidgetItem* AddSetItem(QTreeWidgetItem* group, const std::wstring& name);

    const ValueCipher& cipher_;
    OpenSet open_;
    Clock clock_;
    std::map<std::wstring, std::string> sets_;  // name -> stored set text
    QTreeWidgetItem* root_ = nullptr;
    QTreeWidgetItem* menuItem_ = nullptr;
};
